// Sending a mail over SMTP (libcurl): plain, STARTTLS or TLS from the start,
// the server's certificate checked as libcurl checks it by default.
//
// The request's texts come from an operator's dialog: a server name or port
// that would change the address the mail goes to, and a control character
// (a line break of any kind included) inside a header, an address or the
// login, are refused rather than sent. The login goes out only over an
// encrypted session: with security "none" it waits for STARTTLS unless the
// caller says the operator agreed to send it in clear.

#include <cstdint>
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

// The next character of UTF-8 `text` at `at` (moved past it); -1 for a
// malformed, overlong or cut-off sequence or a surrogate.
long NextCodePoint(std::string_view text, size_t& at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at++);
    if (lead < 0x80)
        return lead;
    int extra = 0;
    long value = 0;
    long least = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07, least = 0x10000;
    } else {
        return -1;
    }
    for (int i = 0; i < extra; ++i, ++at) {
        if (at >= text.size() || (byte(at) & 0xC0) != 0x80)
            return -1;
        value = (value << 6) | (byte(at) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return -1;
    return value;
}

// Whether the text is anything but clean UTF-8 without control characters:
// C0 (TAB, CR and LF included), DEL, C1 (NEL included) and the line and
// paragraph separators U+2028 and U+2029 all count, as does a malformed
// sequence that a lenient reader might take for one of them.
bool HasControlCharacter(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        const long c = NextCodePoint(text, at);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
            return true;
    }
    return false;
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
// angle brackets, no control characters.
bool ValidAddress(std::string_view address)
{
    const size_t at = address.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size())
        return false;
    return address.find_first_of(" <>\"") == std::string_view::npos && !HasControlCharacter(address);
}

bool IsAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::string Base64(std::string_view bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return out;
}

// The subject as it goes into the header: ASCII as it is; other text as
// RFC 2047 encoded words ("=?UTF-8?B?...?="), each of whole characters and
// short enough for a header line, folded onto lines of their own.
std::string SubjectHeader(std::string_view subject)
{
    if (IsAscii(subject))
        return std::string(subject);
    constexpr size_t kWordBytes = 45; // 60 base64 digits, 72 characters a word
    std::string header;
    size_t start = 0;
    while (start < subject.size()) {
        size_t end = start;
        while (end < subject.size()) {
            size_t next = end;
            NextCodePoint(subject, next);
            if (next - start > kWordBytes)
                break;
            end = next;
        }
        if (!header.empty())
            header += "\r\n ";
        header += "=?UTF-8?B?" + Base64(subject.substr(start, end - start)) + "?=";
        start = end;
    }
    return header;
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
    const std::string_view body = RecordTextOf(mail.szBody);
    // Every line end, a bare CR or a bare LF as well as CRLF, becomes CRLF as
    // SMTP wants it, so that no server reads a line end the console did not
    // mean. A line that starts with "." goes out with the dot doubled (the
    // transfer does that for every line that follows a CRLF).
    std::string crlf;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r') {
            crlf += "\r\n";
            if (i + 1 < body.size() && body[i + 1] == '\n')
                ++i;
        } else if (body[i] == '\n') {
            crlf += "\r\n";
        } else {
            crlf += body[i];
        }
    }
    std::string text;
    text += "Date: " + std::string(date) + "\r\n";
    text += "From: <" + std::string(RecordTextOf(mail.szSender)) + ">\r\n";
    text += "To: <" + std::string(RecordTextOf(mail.szRecipient)) + ">\r\n";
    text += "Subject: " + SubjectHeader(RecordTextOf(mail.szTitle)) + "\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: 8bit\r\n";
    text += "\r\n";
    text += crlf;
    text += "\r\n";
    return text;
}

int Send(AlarmMailInfo* pMail, int nOptions, const char* operation)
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
        HasControlCharacter(RecordTextOf(mail.szTitle)) || HasControlCharacter(RecordTextOf(mail.szSmtpID)) ||
        mail.nSecurityType < 0 || mail.nSecurityType > 2 || (nOptions & ~kMailAllowPlainLogin) != 0)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(operation, 0))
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
    // Security "none" with a login: the session must turn to TLS (STARTTLS)
    // before the login is sent, unless the operator agreed to send it in clear.
    const bool plainLogin = mail.nSecurityType == 0 && !login.empty();
    const bool needStartTls = mail.nSecurityType == 1 || (plainLogin && !(nOptions & kMailAllowPlainLogin));
    curl_easy_setopt(curl, CURLOPT_USE_SSL, needStartTls ? CURLUSESSL_ALL : CURLUSESSL_NONE);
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

} // namespace

OSTREL_EXPORT int SendToMail(AlarmMailInfo* pMail)
{
    return Send(pMail, 0, __func__);
}

OSTREL_EXPORT int SendToMailWithOptions(AlarmMailInfo* pMail, int nOptions)
{
    return Send(pMail, nOptions, __func__);
}
