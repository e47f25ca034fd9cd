#include "CardAnnouncements.h"

#include "devcommand.h"

namespace {

// Runs on the library's thread: only hands the bits over to the GUI thread.
void DEVCOMMAND_CALL handOver(void* context, int what)
{
    auto* target = static_cast<CardAnnouncements*>(context);
    if (!target)
        return;
    QMetaObject::invokeMethod(
        target, [target, what] { target->announce(what); }, Qt::QueuedConnection);
}

} // namespace

CardAnnouncements& CardAnnouncements::instance()
{
    static CardAnnouncements announcements;
    return announcements;
}

CardAnnouncements::CardAnnouncements()
{
    DevSetAnnouncementHandler(handOver, this);
}

// The library's thread may outlive this object at exit: it must not hand anything to it then.
CardAnnouncements::~CardAnnouncements()
{
    DevSetAnnouncementHandler(nullptr, nullptr);
}

void CardAnnouncements::announce(int what)
{
    if (what & DEV_ANNOUNCED_MESSAGE)
        emit messageArrived();
    if (what & DEV_ANNOUNCED_REPORT)
        emit statusReportArrived();
    if (what & DEV_ANNOUNCED_REGISTRATION)
        emit registrationChanged();
    if (what & DEV_ANNOUNCED_SIGNAL)
        emit signalChanged();
    if (what & DEV_ANNOUNCED_SIM)
        emit simStateChanged();
    if (what & DEV_ANNOUNCED_GONE)
        emit cardGone();
    if (what & DEV_ANNOUNCED_LINK_DOWN)
        emit linkDown();
}
