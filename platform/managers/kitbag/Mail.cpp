// Sending a mail over SMTP (libcurl): plain, STARTTLS or TLS from the start,
// the server's certificate checked as libcurl checks it by default.
//
// The request's texts come from an operator's dialog: a server name or port
// that would change the address the mail goes to, and a line break inside a
// header or an address, are refused rather than sent.

#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include <curl/curl.h>

#include "app/records/RecordText.h"
#include "app/records/ops/KitbagOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

constexpr long kConnectSeconds = 10;
constexpr long kTransferSeconds = 30;

template <size_t N>
bool Terminated(const char (&field)[N])
{
    return RecordTextOf(field).size() < N;
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A host name or address: letters, digits, '.', '-', and ':' '[' ']' of an
// IPv6 literal; nothing that starts a path, a login or a query.
bool ValidHost(std::string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok)
            return false;
    }
    return true;
}

// 1-65535 in decimal digits.
bool ValidPort(std::string_view port, long& value)
{
    if (port.empty() || port.size() > 5)
        return false;
    value = 0;
    for (char c : port) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

// An address for MAIL FROM and RCPT TO: something@something, no blanks, no
// angle brackets, no line breaks.
bool ValidAddress(std::string_view address)
{
    const size_t at = address.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size())
        return false;
    return address.find_first_of(" \t\r\n<>\"") == std::string_view::npos;
}

struct Payload {
    std::string text;
    size_t sent = 0;
};

size_t ReadPayload(char* buffer, size_t size, size_t count, void* user)
{
    auto* payload = static_cast<Payload*>(user);
    const size_t room = size * count;
    const size_t left = payload->text.size() - payload->sent;
    const size_t n = left < room ? left : room;
    std::memcpy(buffer, payload->text.data() + payload->sent, n);
    payload->sent += n;
    return n;
}

std::string MessageText(const AlarmMailInfo& mail)
{
    char date[64] = {};
    const time_t now = std::time(nullptr);
    struct tm utc {};
    gmtime_r(&now, &utc);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    std::string body(RecordTextOf(mail.szBody));
    // Bare line ends become CRLF, as SMTP wants them.
    std::string crlf;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\n' && (i == 0 || body[i - 1] != '\r'))
            crlf += '\r';
        crlf += body[i];
    }
    std::string text;
    text += "Date: " + std::string(date) + "\r\n";
    text += "From: <" + std::string(RecordTextOf(mail.szSender)) + ">\r\n";
    text += "To: <" + std::string(RecordTextOf(mail.szRecipient)) + ">\r\n";
    text += "Subject: " + std::string(RecordTextOf(mail.szTitle)) + "\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: 8bit\r\n";
    text += "\r\n";
    text += crlf;
    text += "\r\n";
    return text;
}

} // namespace

OSTREL_EXPORT int SendToMail(AlarmMailInfo* pMail)
{
    if (!pMail)
        return ostrel::store::kInvalidParam;
    const AlarmMailInfo& mail = *pMail;
    if (!Terminated(mail.szSmtpServer) || !Terminated(mail.szSmtpPort) || !Terminated(mail.szSmtpID) ||
        !Terminated(mail.szSmtpPassword) || !Terminated(mail.szSender) || !Terminated(mail.szRecipient) ||
        !Terminated(mail.szTitle) || !Terminated(mail.szBody))
        return ostrel::store::kInvalidParam;
    long port = 0;
    if (!ValidHost(RecordTextOf(mail.szSmtpServer)) || !ValidPort(RecordTextOf(mail.szSmtpPort), port) ||
        !ValidAddress(RecordTextOf(mail.szSender)) || !ValidAddress(RecordTextOf(mail.szRecipient)) ||
        HasLineBreak(RecordTextOf(mail.szTitle)) || HasLineBreak(RecordTextOf(mail.szSmtpID)) ||
        mail.nSecurityType < 0 || mail.nSecurityType > 2)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;

    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        return ostrel::store::kNotConnected;
    CURL* curl = curl_easy_init();
    if (!curl)
        return ostrel::store::kNotConnected;
    const std::string url = std::string(mail.nSecurityType == 2 ? "smtps://" : "smtp://") +
                            std::string(RecordTextOf(mail.szSmtpServer));
    const std::string from = "<" + std::string(RecordTextOf(mail.szSender)) + ">";
    const std::string to = "<" + std::string(RecordTextOf(mail.szRecipient)) + ">";
    const std::string login(RecordTextOf(mail.szSmtpID));
    const std::string password(RecordTextOf(mail.szSmtpPassword));
    Payload payload{MessageText(mail)};
    curl_slist* recipients = curl_slist_append(nullptr, to.c_str());

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PORT, port);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_USE_SSL, mail.nSecurityType == 1 ? CURLUSESSL_ALL : CURLUSESSL_NONE);
    if (!login.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, login.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadPayload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &payload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    return result == CURLE_OK ? 0 : ostrel::store::kNotConnected;
}
