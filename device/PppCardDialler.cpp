#include "PppCardDialler.h"

#include "PppDialler.h"
#include "devcommand.h"

#include <QFileInfo>

namespace {

int resultOf(DialFailure failure)
{
    switch (failure) {
    case DialFailure::None:
    case DialFailure::NotConnected:
        return DEV_OK; // hung up is what was asked for
    case DialFailure::PppdMissing:
        return DEV_ERR_PPPD_MISSING;
    case DialFailure::NoPermission:
        return DEV_ERR_PERMISSION;
    case DialFailure::NoCarrier:
        return DEV_ERR_NO_CARRIER;
    case DialFailure::Authentication:
        return DEV_ERR_AUTH_FAILED;
    case DialFailure::KernelLacksPpp:
        return DEV_ERR_NO_PPP_SUPPORT;
    case DialFailure::PortBusy:
        return DEV_ERR_PORT_BUSY;
    case DialFailure::PortFailed:
        return DEV_ERR_NO_CARD;
    case DialFailure::Negotiation:
        return DEV_ERR_LINK_FAILED;
    case DialFailure::Timeout:
        return DEV_ERR_TIMEOUT;
    case DialFailure::BadProfile:
        return DEV_ERR_BAD_ARGUMENT;
    case DialFailure::AlreadyUp:
        return DEV_OK; // the link the caller wants is there
    case DialFailure::Cancelled:
        return DEV_ERR_CANCELLED;
    case DialFailure::PeersMissing:
        return DEV_ERR_PPP_NOT_SET_UP;
    case DialFailure::Other:
        return DEV_ERR_LINK_FAILED;
    }
    return DEV_ERR_LINK_FAILED;
}

} // namespace

PppCardDialler::PppCardDialler() = default;
PppCardDialler::~PppCardDialler() = default;

PppDialler& PppCardDialler::ppp()
{
    if (!m_ppp) {
        m_ppp = std::make_unique<PppDialler>();
        // pppd's own exit tells that the link is gone; nobody needs to ask.
        QObject::connect(m_ppp.get(), &PppDialler::linkDown, [] { notifyLinkDown(); });
    }
    return *m_ppp;
}

int PppCardDialler::connect(const DialRequest& request)
{
    if (request.modemPort.startsWith(QLatin1String("tcp:")))
        return DEV_ERR_NOT_SUPPORTED; // pppd needs a serial device, not a network-shared port
    // A card pulled out while pppd dials ends pppd with a failed chat or a modem hang-up; that the modem
    // port is no longer there tells the real reason.
    const bool portThere = QFileInfo::exists(request.modemPort);
    const int rc = resultOf(ppp().connectLink(request.modemPort, request.profile));
    if (rc != DEV_OK && portThere && !QFileInfo::exists(request.modemPort))
        return DEV_ERR_CARD_GONE;
    return rc;
}

bool PppCardDialler::isUp()
{
    return m_ppp && m_ppp->isUp();
}

int PppCardDialler::hangUp()
{
    return resultOf(ppp().hangUp());
}

Dialler& platformDialler()
{
    static PppCardDialler ppp;
    return ppp;
}

void cancelDial(bool endLink)
{
    PppDialler::cancel(endLink);
}

void clearDialCancel()
{
    PppDialler::clearCancel();
}

bool dialCancelRequested()
{
    return PppDialler::cancelRequested();
}
