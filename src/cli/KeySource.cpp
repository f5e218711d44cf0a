/*
 * Moves a key, a square grid of texts with a legend for its columns and one for its rows, between
 * key files and forms that people can read or edit. Loading and saving report their own errors and
 * return false, while the JSON and CSV readers leave the reason in m_errorString for their caller.
 * Both readers fill a key of their own and hand it over after the last check, so refused input
 * leaves the caller's key as it was. Cells are numbered row by row throughout, and text forms with
 * legends shift the grid by one line and one column.
 */
#include "cli/KeySource.h"

#include "cli/Cli.h"

#include "key/KeyFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Cli {

namespace {

constexpr int kSide = KeyGrid::kSide;

// The cells lie row after row: with a side of 11, row 2 and column 3, both counted from 0, are
// cell 3 + 2 * 11 = 25. The readers below use the same formula; if the two differed, a key would
// come back transposed.
QString cellText(const KeyGrid &key, int row, int column)
{
    return key.cell(column + row * kSide);
}

// A space shows as "␣", so that every entry can be seen.
QString visible(const QString &text)
{
    // No plain space is left in the result. keyAsTable() relies on that when it strips the padding
    // from the end of a line.
    QString out = visibleControls(text);
    out.replace(QLatin1Char(' '), QChar(0x2423));
    return out;
}

// Quotes a text only where a reader could otherwise mistake it, and parseCsv() undoes exactly
// this. An empty text stays an empty field without quotes.
QString csvField(const QString &text)
{
    // Leading or trailing spaces are quoted too: some readers trim them otherwise.
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
                       text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '));
    if (!quote) {
        return text;
    }
    // Inner quotes are doubled before the outer ones are added: a"b becomes "a""b", and a single
    // quotation mark becomes four.
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The record being read by parseCsv().
struct CsvRecord {
    QStringList fields;
    QString field;
    // Tells a finished "" from a field not yet begun, and lets parseCsv() refuse text that follows
    // the closing quote.
    bool wasQuoted = false; // the current field was quoted and its closing quote read
    bool any = false;       // the record has begun

    // Called at a comma, so another field has to follow, even an empty one. "a,," ends two fields
    // here and the third in endRecord().
    void endField()
    {
        fields << field;
        field.clear();
        wasQuoted = false;
        any = true;
    }
    // A line with nothing on it is no record.
    void endRecord(std::vector<QStringList> &records)
    {
        // Each condition marks a record that has begun, so a line holding just "" counts as one
        // empty field, while a blank line is dropped. The state is reset in both cases, ready for
        // the next line.
        if (any || !field.isEmpty() || wasQuoted) {
            fields << field;
            records.push_back(fields);
        }
        *this = CsvRecord();
    }
};

// RFC 4180 records; false with the reason when a quoted field is not closed or a quote stands
// inside a field.
bool parseCsv(const QString &csv, std::vector<QStringList> &records, QString &error)
{
    // One pass with three states: inside quotes, outside them, and after a closing quote, where
    // only a comma or a line end may follow. On failure, records may already hold the lines read
    // so far.
    CsvRecord record;
    bool quoted = false; // inside a quoted field
    int line = 1;
    const qsizetype size = csv.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = csv.at(i);
        if (quoted) {
            if (ch != QLatin1Char('"')) {
                // Line ends inside quotes belong to the field but still count, so that errors
                // further down name the right line. The comparison adds 1 for a line feed and 0
                // otherwise.
                line += ch == QLatin1Char('\n');
                record.field += ch;
            } else if (i + 1 < size && csv.at(i + 1) == QLatin1Char('"')) {
                // Two quotation marks inside quotes stand for one: the first is stored and the
                // second skipped, so that it isn't taken for the closing one.
                record.field += ch;
                ++i;
            } else {
                quoted = false;
                record.wasQuoted = true;
            }
        } else if (ch == QLatin1Char(',')) {
            record.endField();
        } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            // CR LF is one line end. Without the skip, the LF would end an empty record, which is
            // dropped, but the line count would run one ahead for each line.
            if (ch == QLatin1Char('\r') && i + 1 < size && csv.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
            record.endRecord(records);
            ++line;
        } else if (ch == QLatin1Char('"')) {
            if (!record.field.isEmpty() || record.wasQuoted) {
                error = QStringLiteral("line %1: a quotation mark inside a field that is not "
                                       "quoted")
                            .arg(line);
                return false;
            }
            quoted = true;
            // An opening quote already begins the record, even if its field turns out to be empty.
            record.any = true;
        } else if (record.wasQuoted) {
            // Even a space is refused here, as in "a" ,b, rather than dropped or joined to the
            // field.
            error = QStringLiteral("line %1: text after the closing quotation mark of a field")
                        .arg(line);
            return false;
        } else {
            record.field += ch;
            record.any = true;
        }
    }
    if (quoted) {
        error = QStringLiteral("line %1: a quoted field is not closed").arg(line);
        return false;
    }
    // Stores a last line that has no line end. If the text did end with one, the record is empty
    // and nothing is added.
    record.endRecord(records);
    return true;
}

// The 11 texts of `value`, or false with the reason.
bool jsonTexts(const QJsonValue &value, const QString &what, QStringList &texts, QString &error)
{
    // toArray() gives an empty array for any other kind of value, a missing member included, so
    // all of these get the same message.
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.size() != kSide) {
        error = QStringLiteral("%1 must be a list of %2 texts").arg(what).arg(kSide);
        return false;
    }
    texts.clear();
    for (const QJsonValue &v : array) {
        // A number or null is refused, not converted: 5 has to be written as "5".
        if (!v.isString()) {
            error = QStringLiteral("%1 must be a list of %2 texts").arg(what).arg(kSide);
            return false;
        }
        texts << v.toString();
    }
    return true;
}

} // namespace

bool loadKey(const QString &path, KeySnapshot &key)
{
    // An empty path means the default key, "-" standard input, and anything else the name of a
    // file. Failures are reported here, so a caller has just the result to act on.
    if (path.isEmpty()) {
        key = defaultKey();
        return true;
    }
    KeyFileReader reader;
    if (path == QLatin1String("-")) {
        QFile in;
        // Opened without AutoCloseHandle, so standard input stays open when the QFile goes away.
        if (!in.open(STDIN_FILENO, QIODevice::ReadOnly) || !reader.read(&in, key)) {
            report(QStringLiteral("standard input"), reader.errorString());
            return false;
        }
        return true;
    }
    // Opened by the name's own bytes; a folder is refused in the system's words, as -o does.
    const int fd = ::open(fileName(path).constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    // Opening a folder for reading succeeds, so it takes a test of its own. The test asks the open
    // descriptor, not the name, so it concerns the very file that is read below.
    struct stat st;
    if (fd < 0 || (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))) {
        // errno is saved before close() or report() can change it. For a folder the open set no
        // error, so EISDIR supplies the system's words.
        const int error = fd < 0 ? errno : EISDIR;
        if (fd >= 0) {
            ::close(fd);
        }
        report(path, QStringLiteral("Cannot open the key file: %1.").arg(errnoText(error)));
        return false;
    }
    QFile file;
    // With AutoCloseHandle the QFile takes over the descriptor and closes it on leaving the
    // function, whether or not the reading succeeded.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) ||
        !reader.read(&file, key)) {
        report(path, reader.errorString());
        return false;
    }
    return true;
}

// The steps run from those that change nothing to those that write: encode the key, resolve the
// target, read what has to be kept, and then open, write and commit.
bool saveKey(const QString &path, const KeyGrid &key, bool force, const QString &source,
             const QString &input)
{
    KeyFileWriter writer;
    QByteArray data;
    // Encoded first, so a key that can't be stored is refused before the output is even set up.
    // The error names the key's source, not the target.
    if (!writer.encode(key, data)) {
        report(source, writer.errorString());
        return false;
    }
    Output output(path, force ? Output::Mode::Replace : Output::Mode::Create, true);
    output.setForce(force);
    // A null input means there is nothing to protect. An empty string that isn't null still
    // reaches protect().
    if (!input.isNull()) {
        output.protect(input, QStringLiteral("the input"));
    }
    if (!output.resolve()) {
        report(output.name(), output.errorString());
        return false;
    }
    if (output.replacesFile()) {
        // Whatever follows the records in an existing file belongs to someone; it must survive.
        QByteArray tail;
        // The old data has to be read before open() prepares the file for the new. If that fails,
        // saving stops here, since going on would lose the data after the key.
        if (!output.readExisting(KeyFile::kFileSize, tail)) {
            report(path, QStringLiteral("Cannot read the existing file to keep the data after its "
                                        "key: %1.")
                             .arg(output.errorString()));
            return false;
        }
        // The new records come first and the kept bytes follow them, so both are written as one
        // piece.
        data += tail;
    }
    if (!output.open()) {
        report(output.name(), output.errorString());
        return false;
    }
    // A key file is bytes, not text: on a terminal its texts would reach it raw, escape
    // sequences and all, as the 128-byte records' padding would.
    if (output.isTerminal()) {
        // The test comes after open() and before the first write, so no byte of the key has
        // reached the terminal by then.
        report(output.name(), QStringLiteral("a key file is not written to a terminal; name a "
                                             "file with -o, or pipe it (show prints a key)"));
        return false;
    }
    // commit() isn't tried after a failed write, and both failures are reported in the same way.
    if (!output.write(data) || !output.commit()) {
        reportFailedWrite(output);
        return false;
    }
    return true;
}

// Works in two passes, because a column's width is known only once every entry in it has been
// seen: first all the texts are gathered, then they are padded and joined.
QString keyAsTable(const KeyGrid &key)
{
    // Column 0 is the row legend; columns 1..11 the grid's. Row 0 is the column legend.
    std::vector<QStringList> lines(kSide + 1);
    // The corner above the row legend is empty, but it has to be there so that each line has kSide
    // + 1 entries for the loops below.
    lines[0] << QString();
    for (int c = 0; c < kSide; ++c) {
        lines[0] << visible(key.column(c));
    }
    for (int r = 0; r < kSide; ++r) {
        QStringList &line = lines[static_cast<size_t>(r + 1)];
        line << visible(key.row(r));
        for (int c = 0; c < kSide; ++c) {
            line << visible(cellText(key, r, c));
        }
    }
    // The width starts at 1, so a column whose entries are all empty still takes up a place and
    // stays visible as a gap.
    std::vector<qsizetype> width(kSide + 1, 1);
    for (const QStringList &line : lines) {
        for (int i = 0; i <= kSide; ++i) {
            width[static_cast<size_t>(i)] = qMax(width[static_cast<size_t>(i)], line.at(i).size());
        }
    }
    QString out;
    for (const QStringList &line : lines) {
        QString text;
        for (int i = 0; i <= kSide; ++i) {
            if (i > 0) {
                text += QLatin1Char(' ');
            }
            text += line.at(i).leftJustified(width[static_cast<size_t>(i)]);
        }
        // A line ends where its last entry does.
        while (text.endsWith(QLatin1Char(' '))) {
            // Only padding and separators can be cut here, because visible() has replaced the
            // spaces within the entries.
            text.chop(1);
        }
        out += text + QLatin1Char('\n');
    }
    return out;
}

// The grid is square, so one index serves the columns, the rows and the lines of cells alike.
// Entry [r][c] of "cells" is row r, column c, the order fromJson() reads.
QByteArray keyAsJson(const KeyGrid &key)
{
    QJsonArray columns;
    QJsonArray rows;
    QJsonArray cells;
    for (int i = 0; i < kSide; ++i) {
        columns.append(key.column(i));
        rows.append(key.row(i));
        QJsonArray row;
        for (int c = 0; c < kSide; ++c) {
            row.append(cellText(key, i, c));
        }
        cells.append(row);
    }
    // QJsonObject sorts its members by name, so the output lists cells, columns and rows whatever
    // the order of these calls.
    QJsonObject object;
    object.insert(QStringLiteral("columns"), columns);
    object.insert(QStringLiteral("rows"), rows);
    object.insert(QStringLiteral("cells"), cells);
    return safeJson(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// Texts for another program are kept as they are, with CR LF line ends, so fromCsv() gets the same
// key back. For a terminal, control characters are made visible before the quoting is decided, and
// lines end in LF alone.
QString keyAsCsv(const KeyGrid &key, CsvFor reader)
{
    const bool terminal = reader == CsvFor::Terminal;
    auto field = [&](const QString &text) {
        return csvField(terminal ? visibleControls(text) : text);
    };
    const QString lineEnd = terminal ? QStringLiteral("\n") : QStringLiteral("\r\n");
    // The first field is the empty corner that fromCsv() insists on, so the first line begins with
    // a comma.
    QStringList header{QString()};
    for (int c = 0; c < kSide; ++c) {
        header << field(key.column(c));
    }
    QString out = header.join(QLatin1Char(',')) + lineEnd;
    for (int r = 0; r < kSide; ++r) {
        QStringList line{field(key.row(r))};
        for (int c = 0; c < kSide; ++c) {
            line << field(cellText(key, r, c));
        }
        out += line.join(QLatin1Char(',')) + lineEnd;
    }
    return out;
}

bool KeyText::fromJson(const QByteArray &json, KeySnapshot &key)
{
    // A reference to the member, so whatever jsonTexts() puts into error is what the caller finds
    // in m_errorString.
    QString &error = m_errorString;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (doc.isNull()) {
        error = QStringLiteral("not valid JSON at byte offset %1: %2")
                    .arg(parseError.offset)
                    .arg(parseError.errorString());
        return false;
    }
    // A list at the top level is valid JSON and passes the test above, but it has no members to
    // look up.
    if (!doc.isObject()) {
        error = QStringLiteral("expected an object with \"columns\", \"rows\" and \"cells\"");
        return false;
    }
    const QJsonObject object = doc.object();
    KeySnapshot read;
    QStringList columns;
    QStringList rows;
    // The tests stop at the first failure, so a fault in "columns" is reported before one in
    // "rows".
    if (!jsonTexts(object.value(QStringLiteral("columns")), QStringLiteral("\"columns\""), columns,
                   error) ||
        !jsonTexts(object.value(QStringLiteral("rows")), QStringLiteral("\"rows\""), rows, error)) {
        return false;
    }
    const QJsonValue cellsValue = object.value(QStringLiteral("cells"));
    const QJsonArray cells = cellsValue.toArray();
    if (!cellsValue.isArray() || cells.size() != kSide) {
        error = QStringLiteral("\"cells\" must be a list of %1 rows").arg(kSide);
        return false;
    }
    for (int r = 0; r < kSide; ++r) {
        QStringList row;
        // Rows are counted from 0 in the list but from 1 in the message, so a fault in cells.at(0)
        // is reported as row 1.
        if (!jsonTexts(cells.at(r), QStringLiteral("row %1 of \"cells\"").arg(r + 1), row, error)) {
            return false;
        }
        for (int c = 0; c < kSide; ++c) {
            read.setCell(c + r * kSide, row.at(c));
        }
    }
    for (int i = 0; i < kSide; ++i) {
        read.setColumn(i, columns.at(i));
        read.setRow(i, rows.at(i));
    }
    // Clears the reason left by an earlier failed call on the same object.
    error.clear();
    key = read;
    return true;
}

bool KeyText::fromCsv(const QString &csv, KeySnapshot &key)
{
    QString &error = m_errorString;
    std::vector<QStringList> records;
    if (!parseCsv(csv, records, error)) {
        return false;
    }
    // With a side of 11 that makes 12 lines. parseCsv() has dropped blank lines, so some at the
    // end of the file do no harm.
    if (records.size() != kSide + 1) {
        error = QStringLiteral("expected %1 lines (the column legend, then %2 rows), found %3")
                    .arg(kSide + 1)
                    .arg(kSide)
                    .arg(records.size());
        return false;
    }
    for (size_t i = 0; i < records.size(); ++i) {
        // All the lengths are checked before any field is used, because at(c + 1) below reaches
        // the last of the kSide + 1 fields.
        if (records[i].size() != kSide + 1) {
            error = QStringLiteral("line %1 has %2 fields; every line needs %3")
                        .arg(i + 1)
                        .arg(records[i].size())
                        .arg(kSide + 1);
            return false;
        }
    }
    if (!records[0].at(0).isEmpty()) {
        error = QStringLiteral("the first field, above the row legend, must be empty");
        return false;
    }
    KeySnapshot read;
    for (int c = 0; c < kSide; ++c) {
        // Field 0 is the corner, so column c comes from field c + 1, just as row r comes from
        // record r + 1 below.
        read.setColumn(c, records[0].at(c + 1));
    }
    for (int r = 0; r < kSide; ++r) {
        const QStringList &line = records[static_cast<size_t>(r + 1)];
        read.setRow(r, line.at(0));
        for (int c = 0; c < kSide; ++c) {
            read.setCell(c + r * kSide, line.at(c + 1));
        }
    }
    error.clear();
    key = read;
    return true;
}

} // namespace Cli
