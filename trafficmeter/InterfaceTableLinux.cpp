/*
 * Reads the kernel's link list into the interface table. read opens a netlink route socket, sends
 * one RTM_GETLINK dump request and collects each RTM_NEWLINK message into a row until NLMSG_DONE
 * arrives. parseLink takes the index and type from the message and hands its attributes to
 * readCounters for the name and byte counters. describeLink then turns the type and name into the
 * description that dialUpFlow searches. Rows are sorted by interface index before they are handed
 * back; a failed socket, send or receive, or a netlink error, returns false and leaves rows
 * untouched.
 */
#include "InterfaceTableLinux.h"
#include "InterfaceTable.h"

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

// The kernel's netlink walking macros (NLMSG_*, RTA_*) are C and cast the old way.
#pragma GCC diagnostic ignored "-Wold-style-cast"

namespace {

// Closes the netlink socket on every way out.
class Socket
{
public:
    // The descriptor is -1 when the socket cannot be made, which read checks before use.
    Socket() : m_fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

struct LinkRequest {
    nlmsghdr header;
    ifinfomsg body;
};

// NLM_F_DUMP with AF_UNSPEC asks for every link. The zeroed address sends the request to the
// kernel, and the result is true only when the whole message went out.
bool sendDumpRequest(int fd)
{
    LinkRequest request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.body.ifi_family = AF_UNSPEC;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
           static_cast<ssize_t>(request.header.nlmsg_len);
}

// The byte counters of a link: 64-bit statistics when the kernel gives them, else the 32-bit ones.
void readCounters(const rtattr* attr, int length, InterfaceRow& row, QByteArray& name)
{
    // 64-bit statistics win whatever the attribute order: a later IFLA_STATS64 overwrites, and an
    // IFLA_STATS after it is skipped. Truncation keeps the low 32 bits, so a count of 4294967396
    // (2^32 + 100) reads 100, wrapping as a 32-bit counter does.
    bool have64 = false;
    for (; RTA_OK(attr, length); attr = RTA_NEXT(attr, length)) {
        const auto payload = static_cast<std::size_t>(RTA_PAYLOAD(attr));
        if (attr->rta_type == IFLA_IFNAME) {
            name = QByteArray(static_cast<const char*>(RTA_DATA(attr)));
        } else if (attr->rta_type == IFLA_STATS64 && payload >= sizeof(rtnl_link_stats64)) {
            rtnl_link_stats64 stats;
            std::memcpy(&stats, RTA_DATA(attr), sizeof stats);
            row.inOctets = static_cast<std::uint32_t>(stats.rx_bytes);
            row.outOctets = static_cast<std::uint32_t>(stats.tx_bytes);
            have64 = true;
        } else if (attr->rta_type == IFLA_STATS && !have64 && payload >= sizeof(rtnl_link_stats)) {
            rtnl_link_stats stats;
            std::memcpy(&stats, RTA_DATA(attr), sizeof stats);
            row.inOctets = stats.rx_bytes;
            row.outOctets = stats.tx_bytes;
        }
    }
}

struct IndexedRow {
    int index;
    InterfaceRow row;
};

// One RTM_NEWLINK message into a row; false when it is not a well-formed link message.
bool parseLink(const nlmsghdr* message, IndexedRow& out)
{
    // A message too short for its ifinfomsg is rejected; the bytes after it bound the attribute
    // walk.
    if (message->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg)))
        return false;
    const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(message));
    const int attrLength = static_cast<int>(message->nlmsg_len - NLMSG_LENGTH(sizeof(ifinfomsg)));
    QByteArray name;
    out.index = info->ifi_index;
    readCounters(IFLA_RTA(info), attrLength, out.row, name);
    out.row.description = describeLink(info->ifi_type, name).toStdString();
    return true;
}

} // namespace

// Type 'ARPHRD_ETHER' with name "eth0" gives "Network interface eth0". A link named "ppp0" counts
// as dial-up whatever its type.
QByteArray describeLink(unsigned short type, const QByteArray& name)
{
    // A dial-up link is a point-to-point PPP interface; pppd names its links ppp0, ppp1, ...
    if (type == ARPHRD_PPP || name.startsWith("ppp"))
        return QByteArray(DialUpDescription);
    if (type == ARPHRD_LOOPBACK)
        return QByteArrayLiteral("Software Loopback Interface 1");
    return QByteArrayLiteral("Network interface ") + name;
}

bool InterfaceTableLinux::read(std::vector<InterfaceRow>& rows) const
{
    Socket socket;
    if (socket.fd() < 0 || !sendDumpRequest(socket.fd()))
        return false;

    QList<IndexedRow> links;
    // One recv can carry several messages and a dump can span several recvs, so the loop keeps
    // reading until NLMSG_DONE; the buffer is aligned because headers are read in place.
    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        const ssize_t received = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (received < 0)
            return false;
        auto length = static_cast<unsigned int>(received);
        for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, length);
             message = NLMSG_NEXT(message, length)) {
            if (message->nlmsg_type == NLMSG_DONE) {
                std::sort(links.begin(), links.end(),
                          [](const IndexedRow& a, const IndexedRow& b) { return a.index < b.index; });
                rows.clear();
                for (const IndexedRow& link : links)
                    rows.push_back(link.row);
                return true;
            }
            if (message->nlmsg_type == NLMSG_ERROR)
                return false;
            // Other message types and malformed link messages are skipped.
            IndexedRow link;
            if (message->nlmsg_type == RTM_NEWLINK && parseLink(message, link))
                links.append(link);
        }
    }
}

// Built once, on the first call, and shared by every later caller.
const InterfaceTable& systemInterfaceTable()
{
    static const InterfaceTableLinux table;
    return table;
}
