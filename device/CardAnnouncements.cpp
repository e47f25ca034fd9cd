#include "CardAnnouncements.h"

#include "devcommand.h"

namespace {

// Runs on the library's thread: only hands the bits over to the GUI thread.
void DEVCOMMAND_CALL handOver(void* context, int what)
{
    auto* target = static_cast<CardAnnouncements*>(context);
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
