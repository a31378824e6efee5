/*
 * Reads comma-separated text in one forward pass over its bytes. Each call to the reader skips
 * blank lines, collects fields up to an unquoted line feed or the end of the text, and then checks
 * the bytes it passed for UTF-8. A record with a problem is still read to its end, so the next
 * call starts after it. The two first-line functions share no state with the reader.
 */
#include "users/io/CsvRead.h"

#include <cstdint>

namespace ostrel::csv {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

size_t AfterByteOrderMark(std::string_view text)
{
    return text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
}

} // namespace

bool IsCsvText(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        if (lead == 0)
            return false;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t code = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end is refused here, which also keeps the loop below inside
        // the text.
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point.
        constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // The table is indexed by sequence length. C0 80 decodes to 0, below the 0x80 that two
        // bytes must reach, and ED A0 80 decodes to 0xD800, a surrogate; both are refused.
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

CsvRecordReader::CsvRecordReader(std::string_view text) : m_text(text)
{
    Rewind();
}

void CsvRecordReader::Rewind()
{
    m_nStart = AfterByteOrderMark(m_text);
    m_nPos = m_nStart;
    m_nLine = 1;
    m_nRecordLine = 0;
}

CsvStatus CsvRecordReader::Next(std::vector<std::string>& fields, size_t capacity)
{
    fields.clear();
    // Empty lines are no records.
    while (m_nPos < m_text.size() && (m_text[m_nPos] == '\r' || m_text[m_nPos] == '\n')) {
        if (m_text[m_nPos] == '\n')
            ++m_nLine;
        ++m_nPos;
    }
    if (m_nPos >= m_text.size())
        return CsvStatus::End;
    m_nRecordLine = m_nLine;
    const size_t recordStart = m_nPos;

    CsvStatus problem = CsvStatus::Record;
    // The first problem found is kept; later ones do not replace it.
    auto flag = [&](CsvStatus status) {
        if (problem == CsvStatus::Record)
            problem = status;
    };
    std::string field;
    bool recordStart0 = true; // nothing of the record read yet
    bool fieldStart = true;   // nothing of the field read yet
    bool quoted = false;
    // Bytes past the limit are dropped but still read, so the end of the record is found. Byte
    // 1024 of a field marks the record TooLong.
    auto append = [&](char c) {
        if (field.size() >= kMaxCsvFieldBytes)
            flag(CsvStatus::TooLong);
        else
            field += c;
        recordStart0 = false;
        fieldStart = false;
    };
    auto store = [&] {
        if (fields.size() < capacity)
            fields.push_back(field);
        field.clear();
        fieldStart = true;
        recordStart0 = false;
    };

    for (;;) {
        if (m_nPos >= m_text.size()) {
            if (quoted)
                flag(CsvStatus::Malformed); // a quote left open
            store();
            break;
        }
        const char c = m_text[m_nPos++];
        if (c == '\r')
            continue;
        if (quoted) {
            if (c == '\n')
                ++m_nLine;
            if (c != '"') {
                append(c);
                continue;
            }
            // Carriage returns between two quotes are passed over, so a quote pair split by one
            // still gives a single quote.
            size_t next = m_nPos;
            while (next < m_text.size() && m_text[next] == '\r')
                ++next;
            if (next < m_text.size() && m_text[next] == '"') {
                append('"');
                m_nPos = next + 1;
                continue;
            }
            quoted = false;
            m_nPos = next;
            if (next < m_text.size() && m_text[next] != ',' && m_text[next] != '\n')
                flag(CsvStatus::Malformed); // text after the closing quote
            continue;
        }
        if (c == ',') {
            if (recordStart0)
                append(c);
            else
                store();
            continue;
        }
        if (c == '\n') {
            ++m_nLine;
            store();
            break;
        }
        if (c == '"' && fieldStart) {
            quoted = true;
            fieldStart = false;
            // An opening quote counts as something read, so the comma after an empty quoted first
            // field ends that field instead of becoming text.
            recordStart0 = false;
            continue;
        }
        append(c);
    }

    // Splitting on single bytes works before this check because UTF-8 never uses ASCII bytes
    // inside a longer character. The check covers fields dropped for capacity too, and its result
    // replaces an earlier problem.
    if (!IsCsvText(m_text.substr(recordStart, m_nPos - recordStart)))
        problem = CsvStatus::BadEncoding;
    if (problem != CsvStatus::Record)
        fields.clear();
    return problem;
}

std::string CsvFirstLine(std::string_view text)
{
    text.remove_prefix(AfterByteOrderMark(text));
    std::string line;
    for (char c : text) {
        if (c == '\n')
            break;
        if (c != '\r')
            line += c;
    }
    return line;
}

int CsvColumnCount(std::string_view firstLine)
{
    int count = 1;
    // Starting at 1 matches the reader, which takes a leading comma as text: ",a,b" counts 2.
    for (size_t i = 1; i < firstLine.size(); ++i)
        if (firstLine[i] == ',')
            ++count;
    return count;
}

} // namespace ostrel::csv
