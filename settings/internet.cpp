#include "internet.h"

#include "AppSettings.h"
#include "Card.h"
#include "CardTerms.h"
#include "CardThread.h"
#include "ConnectionProfile.h"
#include "DevResultText.h"
#include "LangTable.h"
#include "MessageBox.h"
#include "ProfileStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace {

template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The authentication types the page offers, in the order of the list: Profile.ini's "authType" codes.
constexpr int kAuthCodes[] = {DialAuthPap, DialAuthChap, DialAuthPapOrChap, DialAuthNone};
constexpr Lang kAuthNames[] = {Lang::AuthPap, Lang::AuthChap, Lang::AuthPapOrChap, Lang::AuthNone};
// The IP types, in the order of the list: the PDP types of "ipType".
const char* const kPdpTypes[] = {PdpIpv4, PdpIpv6, PdpIpv4v6};
constexpr Lang kPdpNames[] = {Lang::IpTypeV4, Lang::IpTypeV6, Lang::IpTypeV4V6};

// What pppd and the card take: a user name and password without control characters (the APN rule is the
// dial's own, isValidApn).

} // namespace

internet::internet(QWidget* parent, const QString& profileFile)
    : SettingsPageWidget(parent), m_file(profileFile), m_autoCon(named(new QCheckBox(this), "autoConCHK")),
      m_autoPro(named(new QRadioButton(this), "autoProRAD")), m_handPro(named(new QRadioButton(this), "handRAD")),
      m_proList(named(new QComboBox(this), "proList")), m_nameGB(named(new QGroupBox(this), "nameGB")),
      m_proName(named(new QLineEdit(m_nameGB), "proNameTxt")), m_apnGB(named(new QGroupBox(this), "APNGB")),
      m_dyn(named(new QRadioButton(m_apnGB), "dynRAD")), m_static(named(new QRadioButton(m_apnGB), "staticRAD")),
      m_apn(named(new QLineEdit(m_apnGB), "APNTxt")), m_apnChoice(named(new QComboBox(m_apnGB), "apnCB")),
      m_lookup(named(new QPushButton(m_apnGB), "apnLookupBtn")), m_lookupNote(named(new QLabel(m_apnGB), "apnNoteLab")),
      m_authGB(named(new QGroupBox(this), "JQGB")), m_userLab(named(new QLabel(m_authGB), "userNlab")),
      m_passLab(named(new QLabel(m_authGB), "userPlab")), m_user(named(new QLineEdit(m_authGB), "userTxt")),
      m_pass(named(new QLineEdit(m_authGB), "passTxt")), m_authLab(named(new QLabel(m_authGB), "authTypeLab")),
      m_auth(named(new QComboBox(m_authGB), "authTypeCB")), m_ipLab(named(new QLabel(m_authGB), "ipTypeLab")),
      m_ip(named(new QComboBox(m_authGB), "ipTypeCB")), m_add(named(new QPushButton(this), "addBtn")),
      m_delete(named(new QPushButton(this), "deleteBtn")), m_edit(named(new QPushButton(this), "editBtn")),
      m_save(named(new QPushButton(this), "saveBtn")), m_redo(named(new QPushButton(this), "redoBtn")),
      m_default(named(new QPushButton(this), "defaultBtn")), m_advn(named(new QPushButton(this), "advnBtn")),
      m_import(named(new QPushButton(this), "importBtn")), m_export(named(new QPushButton(this), "exportBtn"))
{
    setObjectName(QStringLiteral("internet"));
    m_autoCon->setGeometry(10, 30, 400, 24);
    m_autoPro->setGeometry(10, 58, 250, 24);
    m_handPro->setGeometry(270, 58, 250, 24);
    m_proList->setGeometry(10, 88, 300, 26);
    m_nameGB->setGeometry(320, 80, 220, 56);
    m_proName->setGeometry(10, 22, 200, 26);
    m_apnGB->setGeometry(10, 140, 530, 100);
    m_dyn->setGeometry(10, 22, 120, 24);
    m_static->setGeometry(140, 22, 120, 24);
    m_lookup->setGeometry(270, 20, 110, 28);
    m_apn->setGeometry(10, 54, 250, 26);
    m_apnChoice->setGeometry(270, 54, 250, 26);
    m_lookupNote->setGeometry(10, 80, 510, 20);
    m_authGB->setGeometry(10, 244, 530, 88);
    m_userLab->setGeometry(10, 24, 110, 24);
    m_user->setGeometry(120, 22, 170, 26);
    m_passLab->setGeometry(10, 54, 110, 24);
    m_pass->setGeometry(120, 52, 170, 26);
    m_authLab->setGeometry(300, 24, 95, 24);
    m_auth->setGeometry(395, 22, 125, 26);
    m_ipLab->setGeometry(300, 54, 95, 24);
    m_ip->setGeometry(395, 52, 125, 26);
    for (int code : kAuthCodes)
        m_auth->addItem(QString(), code);
    for (const char* type : kPdpTypes)
        m_ip->addItem(QString(), QString::fromLatin1(type));
    int x = 10;
    for (QPushButton* b : {m_add, m_edit, m_delete, m_save, m_redo, m_default}) {
        b->setGeometry(x, 345, b == m_default ? 120 : 78, 30);
        x += b == m_default ? 128 : 84;
    }
    m_apnChoice->hide();

    connect(m_autoPro, &QRadioButton::clicked, this, &internet::on_autoProRAD_clicked);
    connect(m_handPro, &QRadioButton::clicked, this, &internet::on_handRAD_clicked);
    connect(m_add, &QPushButton::clicked, this, &internet::on_addBtn_clicked);
    connect(m_static, &QRadioButton::clicked, this, &internet::on_staticRAD_clicked);
    connect(m_dyn, &QRadioButton::clicked, this, &internet::on_dynRAD_clicked);
    connect(m_redo, &QPushButton::clicked, this, &internet::on_redoBtn_clicked);
    connect(m_save, &QPushButton::clicked, this, &internet::on_saveBtn_clicked);
    connect(m_proList, &QComboBox::textActivated, this, &internet::on_proList_activated);
    connect(m_edit, &QPushButton::clicked, this, &internet::on_editBtn_clicked);
    connect(m_delete, &QPushButton::clicked, this, &internet::on_deleteBtn_clicked);
    connect(m_default, &QPushButton::clicked, this, &internet::on_defaultBtn_clicked);
    connect(m_lookup, &QPushButton::clicked, this, &internet::on_apnLookupBtn_clicked);
    connect(m_apnChoice, &QComboBox::activated, this, &internet::applyApn);

    on_autoProRAD_clicked();
    m_proList->setCurrentIndex(0);
    m_pass->setEchoMode(QLineEdit::Password);
    m_advn->hide();
    m_export->hide();
    m_import->hide();
    retranslate();
}

void internet::retranslate()
{
    titleLabel()->setText(QStringLiteral("         Internet"));
    // The default profile's entry carries the word for "default" in the current language.
    for (int i = 0; i < m_proList->count(); ++i) {
        const QString name = m_proList->itemData(i).toString();
        if (m_proList->itemText(i) != name)
            m_proList->setItemText(i, name + langText(Lang::DefaultProfileSuffix));
    }
    m_add->setText(langText(Lang::Add));
    m_delete->setText(langText(Lang::Delete));
    m_edit->setText(langText(Lang::Edit));
    m_save->setText(langText(Lang::Save));
    m_redo->setText(langText(Lang::Undo));
    m_default->setText(langText(Lang::DefaultConnect));
    m_autoCon->setText(langText(Lang::AutomaticallyConnectToTheInternet));
    m_autoPro->setText(langText(Lang::AutoSelectProfile));
    m_handPro->setText(langText(Lang::ManualSelectionProfile));
    m_dyn->setText(langText(Lang::Dynamic));
    m_static->setText(langText(Lang::Static));
    m_nameGB->setTitle(langText(Lang::ProfileName));
    m_apnGB->setTitle(QStringLiteral("APN"));
    m_authGB->setTitle(langText(Lang::JianQuan));
    m_userLab->setText(langText(Lang::UserName));
    m_passLab->setText(langText(Lang::UserPassword));
    m_lookup->setText(langText(Lang::ApnLookup));
    m_authLab->setText(langText(Lang::AuthTypeLabel));
    m_ipLab->setText(langText(Lang::IpTypeLabel));
    for (int i = 0; i < m_auth->count(); ++i)
        m_auth->setItemText(i, langText(kAuthNames[i]));
    for (int i = 0; i < m_ip->count(); ++i)
        m_ip->setItemText(i, langText(kPdpNames[i]));
    const QString dynamicLogin = langText(Lang::ProfileDynamicLogin);
    m_user->setToolTip(dynamicLogin);
    m_pass->setToolTip(dynamicLogin);
}

// Showing the page again ends an edit that was left unsaved: the fields are refilled from the file, and Save
// would otherwise write them under the edited profile's name. The choice shown is the one kept in the record.
void internet::load(AppSettings& settings)
{
    m_settings = &settings;
    if (!m_proName->isHidden())
        browseState();
    fillProfileList();
    if (settings.autoPro == 1)
        on_handRAD_clicked();
    else
        on_autoProRAD_clicked();
    m_choiceTouched = false;
    offerSaveOfChoice();
}

void internet::setAll(bool on)
{
    m_proName->hide();
    m_nameGB->hide();
    m_autoPro->setChecked(!on);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_add, m_advn, m_apn, m_default, m_dyn, m_edit, m_export, m_import, m_pass,
                                         m_proList, m_redo, m_save, m_user, m_static, m_delete, m_auth, m_ip})
        w->setEnabled(on);
    m_lookup->setEnabled(false);
    m_apnChoice->hide();
}

// The automatic choice: a dial takes the default profile (else the first), which the list shows.
void internet::on_autoProRAD_clicked()
{
    setAll(false);
    m_autoPro->setChecked(true);
    m_choiceTouched = true;
    showChosenProfile();
    offerSaveOfChoice();
}

// The choice by hand: the profile chosen in the list becomes the dial's once saved.
void internet::on_handRAD_clicked()
{
    setAll(true);
    m_handPro->setChecked(true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_save, m_redo, m_apn, m_dyn, m_static, m_user, m_pass, m_auth, m_ip})
        w->setEnabled(false);
    m_choiceTouched = true;
    offerSaveOfChoice();
}

// Whether the choice on the page differs from the kept one: the mode, or by hand another profile than the
// one a dial would take.
bool internet::choiceChanged() const
{
    const bool manual = m_handPro->isChecked();
    if (manual != (m_settings && m_settings->autoPro == 1))
        return true;
    return manual && m_proList->currentIndex() >= 0 && chosenName() != ProfileStore(m_file).dialProfileName();
}

// Outside an edit Save keeps the profile choice; it is offered once the user changed it.
void internet::offerSaveOfChoice()
{
    if (m_proName->isHidden())
        m_save->setEnabled(m_choiceTouched && choiceChanged());
}

void internet::browseState()
{
    setAll(true);
    m_handPro->setChecked(true);
    m_autoPro->setEnabled(true);
    m_handPro->setEnabled(true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_dyn, m_static, m_apn, m_user, m_pass, m_save, m_redo, m_auth, m_ip})
        w->setEnabled(false);
    m_editing = false;
    m_editedName.clear();
    m_choiceTouched = false;
}

// Adding and editing enable the same fields; the APN field is typed only for a static APN.
void internet::editState()
{
    setAll(true);
    for (QWidget* w : std::initializer_list<QWidget*>{m_add, m_delete, m_edit, m_default, m_export, m_import})
        w->setEnabled(false);
    m_proName->show();
    m_nameGB->show();
    m_apn->setEnabled(m_static->isChecked());
    m_lookup->setEnabled(m_dyn->isChecked());
    setLoginFieldsForApn();
}

// A fixed APN takes the user name and password typed here; a dynamic one the login the provider database
// gives for the APN it finds, which the lookup shows.
void internet::setLoginFieldsForApn()
{
    const bool editing = !m_proName->isHidden();
    m_user->setEnabled(editing && m_static->isChecked());
    m_pass->setEnabled(editing && m_static->isChecked());
}

void internet::showProfile(const ConnectionProfile& profile)
{
    m_user->setText(profile.user);
    m_pass->setText(profile.password);
    (profile.autoApn ? m_dyn : m_static)->setChecked(true);
    m_apn->setText(profile.apn);
    const int auth = m_auth->findData(profile.authType);
    m_auth->setCurrentIndex(auth);
    m_ip->setCurrentIndex(std::max(0, m_ip->findData(parsePdpType(profile.pdpType))));
    // The stored login of a dynamic profile is not what a dial sends: say so where the fields stand.
    if (profile.autoApn && !profile.name.isEmpty())
        m_lookupNote->setText(langText(Lang::ProfileDynamicLogin));
    else
        m_lookupNote->clear();
}

// The profile a dial uses, chosen in the list with its fields.
void internet::showChosenProfile()
{
    const ProfileStore store(m_file);
    const int index = m_proList->findData(store.dialProfileName());
    if (index < 0)
        return;
    m_proList->setCurrentIndex(index);
    showProfile(store.profile(chosenName()));
}

QString internet::chosenName() const
{
    return m_proList->currentData().toString();
}

void internet::fillProfileList()
{
    m_proList->clear();
    const QList<ConnectionProfile> profiles = ProfileStore(m_file).profiles();
    for (const ConnectionProfile& p : profiles)
        m_proList->addItem(p.isDefault ? p.name + langText(Lang::DefaultProfileSuffix) : p.name, p.name);
    if (!profiles.isEmpty())
        showChosenProfile();
    else
        showProfile(ConnectionProfile{});
}

void internet::on_proList_activated(const QString&)
{
    if (m_proList->currentIndex() >= 0)
        showProfile(ProfileStore(m_file).profile(chosenName()));
    if (m_proName->isHidden()) {
        m_choiceTouched = true;
        offerSaveOfChoice();
    }
}

void internet::on_addBtn_clicked()
{
    editState();
    m_dyn->setChecked(true);
    m_apn->setEnabled(false);
    m_lookup->setEnabled(true);
    setLoginFieldsForApn();
    m_auth->setCurrentIndex(m_auth->findData(int(DialAuthPapOrChap)));
    m_ip->setCurrentIndex(0);
    m_apn->clear();
    m_user->clear();
    m_pass->clear();
    m_proName->setText(langText(Lang::NewProfileName));
    m_editing = false;
    m_editedName.clear();
    // A new profile starts from what the database knows for the SIM in the card.
    on_apnLookupBtn_clicked();
}

void internet::on_editBtn_clicked()
{
    if (m_proList->currentIndex() < 0)
        return;
    const ConnectionProfile profile = ProfileStore(m_file).profile(chosenName());
    showProfile(profile);
    editState();
    m_proName->setText(profile.name);
    // The old group stays in the file until Save writes the new one: leaving the edit loses nothing.
    m_editing = true;
    m_editedName = profile.name;
}

void internet::on_staticRAD_clicked()
{
    m_apn->setEnabled(true);
    m_lookup->setEnabled(false);
    m_apnChoice->hide();
    setLoginFieldsForApn();
}

void internet::on_dynRAD_clicked()
{
    m_apn->setEnabled(false);
    m_lookup->setEnabled(m_proName->isVisible());
    setLoginFieldsForApn();
}

void internet::on_redoBtn_clicked()
{
    browseState();
    on_proList_activated(m_proList->currentText());
}

void internet::warn(const QString& text)
{
    MessageBox::information(this, langText(Lang::WarningTitle), text);
}

void internet::on_saveBtn_clicked()
{
    if (m_proName->isHidden())
        return saveChoice();
    const QString name = m_proName->text().trimmed();
    if (name.isEmpty()) {
        warn(langText(Lang::ProfileNameEmpty));
        return;
    }
    ProfileStore store(m_file);
    const bool sameGroup = m_editing && name == m_editedName;
    if (!sameGroup && store.contains(name) && !m_editing) {
        warn(langText(Lang::ProfileExists));
        return;
    }
    // The name is an INI group: a slash would make it a group inside a group.
    if (name.contains(u'/') || name.contains(u'\\') || !isLoginText(name) || !isValidApn(m_apn->text().trimmed()) ||
        !isLoginText(m_user->text()) || !isLoginText(m_pass->text())) {
        warn(langText(Lang::ProfileBadText));
        return;
    }
    ConnectionProfile profile;
    profile.name = name;
    profile.user = m_user->text();
    profile.password = m_pass->text();
    profile.autoApn = m_dyn->isChecked();
    profile.apn = m_apn->text().trimmed();
    profile.authType = m_auth->currentData().toInt();
    profile.pdpType = m_ip->currentData().toString();
    if (!store.save(profile, m_editing ? m_editedName : QString())) {
        warn(langText(Lang::ProfileWriteFailed).arg(store.lastError()));
        return;
    }
    browseState();
    fillProfileList();
    m_proList->setCurrentIndex(m_proList->findData(name));
    showProfile(store.profile(name));
}

// Keeps the profile choice: the mode goes into the record (AppSetting.ini), and a profile chosen by hand
// becomes the default one of Profile.ini, which is the profile a dial takes.
void internet::saveChoice()
{
    const bool manual = m_handPro->isChecked();
    ProfileStore store(m_file);
    if (manual && m_proList->currentIndex() >= 0 && chosenName() != store.dialProfileName() &&
        !store.setDefault(chosenName())) {
        warn(langText(Lang::ProfileWriteFailed).arg(store.lastError()));
        return;
    }
    if (m_settings) {
        m_settings->autoPro = manual ? 1 : 0;
        emit writeINI();
    }
    fillProfileList();
    if (manual)
        on_handRAD_clicked();
    else
        on_autoProRAD_clicked();
    m_choiceTouched = false;
    offerSaveOfChoice();
    MessageBox::information(this, QStringLiteral("LinkDesk"), langText(Lang::SaveOK));
}

void internet::on_deleteBtn_clicked()
{
    if (m_proList->currentIndex() < 0)
        return;
    ProfileStore store(m_file);
    if (!store.remove(chosenName()))
        warn(langText(Lang::ProfileWriteFailed).arg(store.lastError()));
    fillProfileList();
}

void internet::on_defaultBtn_clicked()
{
    if (m_proList->currentIndex() < 0)
        return;
    const QString name = chosenName();
    ProfileStore store(m_file);
    if (!store.setDefault(name))
        warn(langText(Lang::ProfileWriteFailed).arg(store.lastError()));
    fillProfileList();
    m_proList->setCurrentIndex(m_proList->findData(name));
    showProfile(store.profile(name));
}

void internet::on_apnLookupBtn_clicked()
{
    if (m_lookingUp)
        return;
    m_lookingUp = true;
    m_lookup->setEnabled(false);
    m_lookupNote->setText(langText(Lang::ApnLookingUp));
    struct Outcome {
        QString network;
        QList<ApnEntry> apns;
        QString dbError;
    };
    auto outcome = std::make_shared<Outcome>();
    const QString dbPath = ApnDatabase::defaultPath();
    CardThread::instance().run(
        this,
        [outcome, dbPath] {
            Card& card = Card::instance();
            const CardReply<CardIdentity> identity = card.identity();
            if (!identity.ok())
                return identity.result;
            int registeredResult = DEV_OK;
            const auto registered = [&card, &registeredResult] {
                const CardReply<QString> numeric = card.networkNumeric();
                registeredResult = numeric.result;
                return numeric.value;
            };
            outcome->apns =
                ApnDatabase::lookupSim(identity.value.imsi, registered, &outcome->network, dbPath, &outcome->dbError);
            if (registeredResult != DEV_OK)
                return registeredResult;
            if (!QFileInfo::exists(dbPath)) {
                outcome->apns.clear();
                outcome->dbError = langText(Lang::ApnDatabaseMissing);
            }
            return int(DEV_OK);
        },
        [this, outcome](int rc) { lookupDone(rc, outcome->network, outcome->apns, outcome->dbError); });
}

void internet::lookupDone(int result, const QString& network, const QList<ApnEntry>& apns, const QString& dbError)
{
    m_lookingUp = false;
    m_lookup->setEnabled(m_dyn->isChecked() && m_proName->isVisible());
    m_found = apns;
    m_apnChoice->clear();
    m_apnChoice->hide();
    if (result != DEV_OK)
        m_lookupNote->setText(langText(Lang::ApnNoOperator).arg(devResultText(result, currentLangId())));
    else if (apns.isEmpty())
        m_lookupNote->setText(dbError.isEmpty() ? langText(Lang::ApnNotKnown).arg(network) : dbError);
    if (result != DEV_OK || apns.isEmpty()) {
        emit lookupFinished();
        return;
    }
    m_lookupNote->setText(apns.size() > 1 ? langText(Lang::ApnChoose).arg(network)
                                          : QStringLiteral("%1: %2").arg(network, apns.first().provider));
    if (apns.size() > 1) {
        for (const ApnEntry& e : apns) {
            const QString label = e.name.isEmpty() ? e.apn : QStringLiteral("%1 (%2)").arg(e.apn, e.name);
            m_apnChoice->addItem(QStringLiteral("%1 - %2").arg(e.provider, label));
        }
        m_apnChoice->show();
    }
    // A chosen APN stays chosen when it is still listed.
    qsizetype keep = 0;
    for (qsizetype i = 0; i < apns.size(); ++i) {
        if (apns[i].apn == m_apn->text()) {
            keep = i;
            break;
        }
    }
    m_apnChoice->setCurrentIndex(int(keep));
    applyApn(int(keep));
    emit lookupFinished();
}

// Takes an APN of the lookup with the login the database gives for it.
void internet::applyApn(int index)
{
    if (index < 0 || index >= m_found.size())
        return;
    const ApnEntry& e = m_found[index];
    m_apn->setText(e.apn);
    // The login a dial sends with this APN, shown in the fields it would otherwise take from.
    m_user->setText(e.user);
    m_pass->setText(e.password);
}
