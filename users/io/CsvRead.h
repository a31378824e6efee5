#pragma once

// Reading a comma-separated file of users, record by record, from a text held
// in memory. The rules:
// - "," separates fields and a line feed ends a record; carriage returns are
//   dropped wherever they stand.
// - A field whose first character is a double quote is quoted: inside it ","
//   and line feeds are text and two double quotes give one. The closing quote
//   must be followed by ",", a line end or the end of the text.
// - A double quote inside an unquoted field is text.
// - A "," as the very first character of a record belongs to the first
//   field's text (so ",a,b" is the two fields ",a" and "b").
// - Empty lines are skipped; a UTF-8 byte-order mark at the start is dropped.
// A record that breaks a rule (a closing quote followed by other text, a quote
// left open at the end of the text), that holds a field longer than
// kMaxCsvFieldBytes, or whose text is not UTF-8 (a NUL byte included) is
// reported with the line it starts on and skipped whole; reading goes on with
// the next line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::csv {

// The longest field a record may hold.
inline constexpr size_t kMaxCsvFieldBytes = 1023;

enum class CsvStatus {
    Record,      // a record was read
    End,         // the text holds no further record
    Malformed,   // a quote out of place; the record was skipped
    TooLong,     // a field longer than kMaxCsvFieldBytes; the record was skipped
    BadEncoding, // text that is not UTF-8; the record was skipped
};

class CsvRecordReader {
public:
    // The reader keeps a view of `text`: the text must outlive it.
    explicit CsvRecordReader(std::string_view text);

    // Reads the next record into `fields`: at most `capacity` fields are
    // kept, further ones are read and dropped. `fields` is empty unless the
    // result is Record.
    CsvStatus Next(std::vector<std::string>& fields, size_t capacity);
    // The 1-based line the last record (or skipped record) began on.
    int RecordLine() const { return m_nRecordLine; }
    // How far reading has come, in bytes of the text.
    size_t Position() const { return m_nPos; }
    size_t Size() const { return m_text.size(); }
    // Starts again at the first record.
    void Rewind();

private:
    // Skips to the start of the next line.
    void SkipLine();

    std::string_view m_text;
    size_t m_nStart = 0;
    size_t m_nPos = 0;
    int m_nLine = 1;
    int m_nRecordLine = 0;
};

// The first line of a text: the characters up to the first line feed (a
// leading byte-order mark and carriage returns dropped).
std::string CsvFirstLine(std::string_view text);
// The number of columns of a first line: one more than the number of ","
// after its first character (so at least 1).
int CsvColumnCount(std::string_view firstLine);
// Whether a text is well-formed UTF-8 without NUL bytes.
bool IsCsvText(std::string_view text);

} // namespace ostrel::csv
