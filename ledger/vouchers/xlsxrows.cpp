/*
 * Reads the rows of an .xlsx package's first worksheet and hands them, one at a time, to a
 * caller's function. ReadXlsxRows opens the zip archive and follows the package's relationships
 * from the root to the workbook, then from the workbook to its first sheet and to its shared
 * strings. Small parts (relationships and the workbook) are read whole through a QXmlStreamReader
 * in Part. The two large parts go through Blocks, which feeds an orcus SAX parser piece by piece.
 * The shared strings must be parsed before the sheet, because SheetHandler looks up "s" cells in
 * the finished list.
 */
#include "ledger/vouchers/xlsxrows.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <charconv>
#include <memory>
#include <orcus/sax_parser.hpp>
#include <string>
#include <string_view>
#include <zip.h>

#include "common/errors.h"

namespace {

VelmarError unreadable(const QString& path, const QString& reason)
{
    // Every failure in this file becomes this one error, with the path in the platform's own
    // separators and the reason in brackets.
    return VelmarError(QStringLiteral("工作簿%1无法读取(%2)").arg(QDir::toNativeSeparators(path), reason));
}

struct ZipCloser {
    // The archive is only ever opened read-only, so it is discarded rather than closed with a
    // write.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// One part of the package read as XML tokens, inflated a block at a time as
// the parser asks for more.
class Part {
public:
    Part(zip_t* zip, const QString& name, const QString& path) : m_path(path)
    {
        // A missing entry leaves m_file null, which exists() reports; next() must not be called
        // then.
        m_file.reset(zip_fopen(zip, name.toUtf8().constData(), 0));
    }

    bool exists() const { return m_file != nullptr; }

    // The reader is fed incrementally. When it stops with PrematureEndOfDocumentError, another
    // block is inflated and reading resumes where it left off. Any other error, or running short
    // after the part is exhausted, throws.
    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            const QXmlStreamReader::TokenType t = xml.readNext();
            if (t != QXmlStreamReader::Invalid)
                return t;
            if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || m_end)
                throw unreadable(m_path, xml.errorString());
            const zip_int64_t n = zip_fread(m_file.get(), m_block, sizeof m_block);
            if (n < 0)
                throw unreadable(m_path, QString::fromLocal8Bit(zip_file_strerror(m_file.get())));
            // A read of zero bytes marks the end, so the next shortfall of data is reported as an
            // error instead of looping forever.
            if (n == 0)
                m_end = true;
            else
                xml.addData(QByteArray(m_block, qsizetype(n)));
        }
    }

    // Reads to the end of the document, calling element for each element begun.
    template <typename F>
    void eachElement(F element)
    {
        for (auto t = next(); t != QXmlStreamReader::EndDocument; t = next())
            if (t == QXmlStreamReader::StartElement)
                element();
    }

    QXmlStreamReader xml;

private:
    QString m_path;
    std::unique_ptr<zip_file_t, ZipFileCloser> m_file;
    bool m_end = false;
    // A 64 KiB buffer held inside the object, so each Part is that large wherever it lives.
    char m_block[1 << 16];
};

// A relationship's target as a part name: relative to the folder of the part
// that names it, or from the package's root when it begins with "/". It only
// ever names an entry to read from the package.
QString partName(const QString& folder, const QString& target)
{
    // Example: folder "xl/worksheets/" and target "../sharedStrings.xml" give
    // "xl/sharedStrings.xml" once cleanPath folds the "..". The target "/xl/workbook.xml" gives
    // "xl/workbook.xml".
    const QString name = target.startsWith('/') ? target.mid(1) : folder + target;
    return QDir::cleanPath(name);
}

// The relationships of a part: id -> (type, target part name).
QHash<QString, std::pair<QString, QString>> relationships(zip_t* zip, const QString& relsName, const QString& folder,
                                                          const QString& path)
{
    QHash<QString, std::pair<QString, QString>> out;
    Part rels(zip, relsName, path);
    if (!rels.exists())
        return out;
    rels.eachElement([&] {
        if (rels.xml.name() != u"Relationship")
            return;
        const QXmlStreamAttributes a = rels.xml.attributes();
        // External targets point outside the package and name no entry, so they are skipped.
        if (a.value(QLatin1String("TargetMode")) == u"External")
            return;
        // A repeated Id replaces the earlier entry, so the last one wins.
        out.insert(a.value(QLatin1String("Id")).toString(), {a.value(QLatin1String("Type")).toString(), partName(folder, a.value(QLatin1String("Target")).toString())});
    });
    return out;
}

QString folderOf(const QString& name)
{
    const qsizetype slash = name.lastIndexOf('/');
    // "xl/workbook.xml" gives "xl/"; a name without a slash gives an empty folder, which is the
    // package root.
    return slash < 0 ? QString() : name.left(slash + 1);
}

// The elements of a large part handed to a SAX parser a block at a time:
// the part is inflated and cut after the last whole element of the kind
// that repeats (a sheet's rows, the shared strings), and each block is
// parsed on its own between a made-up root. What comes before the
// container element and after its end is not read.
class Blocks {
public:
    Blocks(zip_t* zip, const QString& name, const QString& path, std::string_view container, std::string_view unit)
        : m_path(path), m_container(container), m_unit(unit)
    {
        m_file.reset(zip_fopen(zip, name.toUtf8().constData(), 0));
    }

    bool exists() const { return m_file != nullptr; }

    template <typename Handler>
    void parse(Handler& handler)
    {
        // inside turns true once the container's start tag has been passed; done turns true once
        // its end tag is in a block.
        bool inside = false, done = false;
        std::string text;
        while (!done) {
            const bool end = !inflateMore(text);
            if (!inside) {
                // Until the start tag is complete, text keeps growing and nothing is parsed.
                const auto [at, empty] = startTagEnd(text, m_container);
                if (at == std::string::npos) {
                    if (end)
                        throw unreadable(m_path, QStringLiteral("文件不完整"));
                    continue;
                }
                // A self-closing container such as an empty sheetData has no units, so the handler
                // is never called.
                if (empty)
                    return;
                // Everything up to and including the start tag is dropped, so each block holds
                // only the container's content.
                text.erase(0, at);
                inside = true;
            }
            // With the container's end tag present, everything before it is the last block.
            // Otherwise the block is cut just after the last complete unit, and the remainder
            // waits for more data.
            size_t cut = firstEndTag(text, m_container);
            if (cut != std::string::npos) {
                done = true;
            } else if (end) {
                throw unreadable(m_path, QStringLiteral("文件不完整"));
            } else {
                cut = lastEndTag(text, m_unit);
                if (cut == 0)
                    continue; // not one whole element yet
            }
            // Wrapping in a single made-up root lets the parser accept a fragment holding many
            // sibling elements. The handlers test no element of that name, so it passes unnoticed.
            m_block.assign("<w>");
            m_block.append(text, 0, cut);
            m_block.append("</w>");
            // Only the text is cut between blocks. The handler keeps its state (row numbers, a
            // string half-built), so blocks must be parsed in order.
            text.erase(0, cut);
            try {
                orcus::sax_parser<Handler> parser(m_block.data(), m_block.size(), handler);
                parser.parse();
            } catch (const VelmarError&) {
                throw;
            } catch (const std::exception& e) {
                throw unreadable(m_path, QString::fromLocal8Bit(e.what()));
            }
        }
    }

private:
    // False at the end of the part.
    bool inflateMore(std::string& text)
    {
        char block[1 << 16];
        const zip_int64_t n = zip_fread(m_file.get(), block, sizeof block);
        if (n < 0)
            throw unreadable(m_path, QString::fromLocal8Bit(zip_file_strerror(m_file.get())));
        text.append(block, size_t(n));
        // zip_fread returns 0 only at the end of the entry.
        return n > 0;
    }

    // Characters that can continue a tag name, so a match inside a longer name or an attribute is
    // rejected.
    static bool nameChar(char c) { return c != '<' && c != '>' && c != '/' && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '='; }

    // Whether the name at [at, at + name.size()) in text is a whole tag name
    // (with or without a prefix) right after "<" or, with slash, "</". The
    // position of that "<", or npos.
    static size_t tagOpening(std::string_view text, size_t at, size_t nameSize, bool slash)
    {
        // Example: in "</x:row>" with the match "row" at 4, the byte after it is '>', the prefix
        // walk moves back to the 'x' at 2, and the "</" before it yields 0. In "<rows", the
        // trailing 's' rejects the match.
        const size_t after = at + nameSize;
        if (after < text.size() && nameChar(text[after]))
            return std::string::npos;
        size_t b = at;
        if (b > 0 && text[b - 1] == ':') {
            --b;
            while (b > 0 && nameChar(text[b - 1]) && text[b - 1] != ':')
                --b;
        }
        if (slash) {
            if (b < 2 || text[b - 1] != '/' || text[b - 2] != '<')
                return std::string::npos;
            return b - 2;
        }
        if (b < 1 || text[b - 1] != '<')
            return std::string::npos;
        return b - 1;
    }

    // Just past the container's start tag, and whether it closes itself; npos when not yet read.
    static std::pair<size_t, bool> startTagEnd(std::string_view text, std::string_view name)
    {
        // Every occurrence of the name is tried, because the same letters may appear in text or
        // inside a longer name before the real tag.
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
            if (tagOpening(text, at, name.size(), false) == std::string::npos)
                continue;
            // Quotes are tracked so that a '>' inside an attribute value does not end the tag.
            char quote = 0;
            for (size_t i = at + name.size(); i < text.size(); ++i) {
                const char c = text[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    return {i + 1, text[i - 1] == '/'};
                }
            }
            // A real start tag whose '>' has not arrived yet gives npos, so the caller reads more
            // rather than looking for a later match.
            return {std::string::npos, false};
        }
        return {std::string::npos, false};
    }

    // Where the first "</name>" begins; npos when there is none.
    static size_t firstEndTag(std::string_view text, std::string_view name)
    {
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
            const size_t open = tagOpening(text, at, name.size(), true);
            if (open != std::string::npos)
                return open;
        }
        return std::string::npos;
    }

    // Just past the last "</name>"; 0 when there is none.
    static size_t lastEndTag(std::string_view text, std::string_view name)
    {
        // The search runs backwards from the end; stopping at position 0 keeps at - 1 from
        // wrapping around.
        for (size_t at = text.rfind(name); at != std::string::npos; at = at == 0 ? std::string::npos : text.rfind(name, at - 1)) {
            if (tagOpening(text, at, name.size(), true) == std::string::npos)
                continue;
            const size_t close = text.find('>', at);
            // A last end tag whose '>' is not yet read counts as none, so the caller waits for
            // more data rather than cutting at an earlier tag.
            return close == std::string::npos ? 0 : close + 1;
        }
        return 0;
    }

    QString m_path;
    std::string_view m_container, m_unit;
    std::unique_ptr<zip_file_t, ZipFileCloser> m_file;
    std::string m_block;
};

// What every handler of the parser is asked besides elements and text.
struct QuietHandler {
    void doctype(const orcus::sax::doctype_declaration&) {}
    void start_declaration(std::string_view) {}
    void end_declaration(std::string_view) {}
    void attribute(const orcus::sax::parser_attribute&) {}
};

// The shared strings in their order; a string of several runs is their text
// joined, without the phonetic guide some East Asian spreadsheets add.
struct StringsHandler : QuietHandler {
    QStringList list;
    std::string current;
    bool inText = false;
    // The depth of rPh elements; t text inside any of them is ignored.
    int phonetic = 0;

    void start_element(const orcus::sax::parser_element& e)
    {
        if (e.name == "si")
            current.clear();
        else if (e.name == "rPh")
            ++phonetic;
        else if (e.name == "t")
            inText = phonetic == 0;
    }
    void end_element(const orcus::sax::parser_element& e)
    {
        if (e.name == "t")
            inText = false;
        else if (e.name == "rPh")
            --phonetic;
        else if (e.name == "si")
            list << QString::fromUtf8(current.data(), qsizetype(current.size()));
    }
    void characters(std::string_view text, bool)
    {
        if (inText)
            current.append(text);
    }
};

// "AB12" -> 28; 0 when the reference names no column.
int columnOf(std::string_view ref)
{
    // Example: in "AB12", A gives 1 and B gives 1*26+2 = 28, then the digit '1' ends the loop.
    int col = 0;
    for (const char c : ref) {
        if (c >= 'A' && c <= 'Z')
            col = col * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            col = col * 26 + (c - 'a' + 1);
        else
            break;
        // A long run of letters would overflow; it counts as naming no column, so the caller falls
        // back to the next column.
        if (col > 1 << 20)
            return 0;
    }
    return col;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

XlsxCell cellOf(std::string_view type, std::string_view value, std::string_view inlineText, const QStringList& strings,
                bool hasValue)
{
    XlsxCell cell;
    // Inline text comes from t elements inside the cell, so it is read even when there is no v.
    if (type == "inlineStr") {
        cell.kind = XlsxCell::Text;
        cell.text = qs(inlineText);
    } else if (!hasValue) {
        return cell;
    } else if (type == "s") {
        const std::string_view t = trimmed(value);
        int i = -1;
        cell.kind = XlsxCell::Text;
        // The index must parse as a whole, non-negative number within the list. Anything else
        // still gives a Text cell, but with empty text.
        if (std::from_chars(t.data(), t.data() + t.size(), i).ptr == t.data() + t.size() && i >= 0 && i < strings.size())
            cell.text = strings.at(i);
    } else if (type == "str" || type == "e") {
        cell.kind = XlsxCell::Text;
        cell.text = qs(value);
    } else if (type == "d") {
        // A date written as text, held as the day number the other cells use.
        const QString v = qs(trimmed(value));
        // A full ISO date-time is tried first, then just the date in the first ten characters,
        // taken at midnight.
        QDateTime at = QDateTime::fromString(v, Qt::ISODate);
        if (!at.isValid())
            at = QDateTime(QDate::fromString(v.left(10), Qt::ISODate), QTime(0, 0));
        if (!at.isValid()) {
            cell.kind = XlsxCell::Text;
            cell.text = qs(value);
        } else {
            cell.kind = XlsxCell::Number;
            // Days from the epoch plus the fraction of the day: the day after the epoch gives 1,
            // and noon adds 0.5.
            cell.number = double(QDate(1899, 12, 30).daysTo(at.date())) + at.time().msecsSinceStartOfDay() / 86400000.0;
        }
    } else {
        // A number, a truth value (1 or 0), or a formula's number.
        const std::string_view t = trimmed(value);
        double d = 0;
        const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), d);
        // Only a value that parses entirely as a number is a Number. Other non-empty text,
        // including whitespace alone, is kept as Text; an empty value stays Empty.
        if (!t.empty() && error == std::errc() && end == t.data() + t.size()) {
            cell.kind = XlsxCell::Number;
            cell.number = d;
        } else if (!value.empty()) {
            cell.kind = XlsxCell::Text;
            cell.text = qs(value);
        }
    }
    return cell;
}

// The rows of sheetData, each handed on at its end.
struct SheetHandler : QuietHandler {
    // cells always has exactly columns entries; cells further right are dropped.
    SheetHandler(const QStringList& s, int columns, const std::function<void(int, const QList<XlsxCell>&)>& t)
        : strings(s), cells(columns), take(t)
    {
    }

    const QStringList& strings;
    QList<XlsxCell> cells;
    // Held by reference, so the function passed in must outlive the parse, as it does in
    // ReadXlsxRows.
    const std::function<void(int, const QList<XlsxCell>&)>& take;
    int row = 0, col = 0, phonetic = 0;
    bool anyCell = false, inValue = false, inText = false, hasValue = false;
    std::string ref, type, pendingType, value, text;

    // The parser reports an element's attributes before its start, so r and t are stored here and
    // used in start_element.
    void attribute(const orcus::sax::parser_attribute& a)
    {
        // Prefixed attributes are not the cell or row reference, or the type, and are ignored.
        if (!a.ns.empty())
            return;
        if (a.name == "r")
            ref.assign(a.value);
        else if (a.name == "t")
            pendingType.assign(a.value);
    }
    void start_element(const orcus::sax::parser_element& e)
    {
        const std::string_view n = e.name;
        if (n == "c") {
            const int named = columnOf(ref);
            // A cell without a usable r takes the column after the previous cell.
            col = named > 0 ? named : col + 1;
            // The swap moves the pending type into type; pendingType is then cleared below.
            type.swap(pendingType);
            value.clear();
            text.clear();
            hasValue = false;
        } else if (n == "v") {
            inValue = true;
            hasValue = true;
        } else if (n == "t") {
            inText = phonetic == 0;
        } else if (n == "rPh") {
            ++phonetic;
        } else if (n == "row") {
            int named = 0;
            const auto [end, error] = std::from_chars(ref.data(), ref.data() + ref.size(), named);
            // A row without a valid positive r gets the number after the previous row.
            row = error == std::errc() && end == ref.data() + ref.size() && named > 0 ? named : row + 1;
            col = 0;
            anyCell = false;
            // Cleared for each row, so a column the row does not mention reads as Empty, not as
            // the previous row's cell.
            for (XlsxCell& c : cells)
                c = XlsxCell();
        }
        // Cleared after every element, so one element's attributes never carry over to the next.
        ref.clear();
        pendingType.clear();
    }
    void end_element(const orcus::sax::parser_element& e)
    {
        const std::string_view n = e.name;
        if (n == "v") {
            inValue = false;
        } else if (n == "t") {
            inText = false;
        } else if (n == "rPh") {
            --phonetic;
        } else if (n == "c") {
            // A column beyond columnCount, or a reference naming no column, is dropped.
            if (col >= 1 && col <= cells.size()) {
                cells[col - 1] = cellOf(type, value, text, strings, hasValue);
                anyCell = anyCell || cells[col - 1].kind != XlsxCell::Empty;
            }
        } else if (n == "row") {
            // A row whose first columnCount cells are all empty is not handed on.
            if (anyCell)
                take(row, cells);
        }
    }
    void characters(std::string_view t, bool)
    {
        if (inValue)
            value.append(t);
        else if (inText)
            text.append(t);
    }
};

} // namespace

void ReadXlsxRows(const QString& path, int columnCount, const std::function<void(int row, const QList<XlsxCell>& cells)>& take)
{
    // Checked first, so a missing file is reported as such rather than with the zip library's
    // reason.
    if (!QFileInfo(path).isFile())
        throw unreadable(path, QStringLiteral("文件不存在"));
    int error = 0;
    // encodeName gives the path in the file system's local encoding, as zip_open expects.
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
        throw unreadable(path, reason);
    }

    // The package names its workbook, the workbook its sheets in their order
    // and the parts that hold them.
    QString workbook = QStringLiteral("xl/workbook.xml");
    // Without a root relationship of the officeDocument type, the usual workbook name above is
    // kept.
    const auto root = relationships(zip.get(), QStringLiteral("_rels/.rels"), QString(), path);
    for (const auto& [type, target] : root)
        if (type.endsWith(QLatin1String("/officeDocument")))
            workbook = target;
    // The workbook's folder resolves its relationship targets and the default shared strings name.
    const QString folder = folderOf(workbook);
    // Example: "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
    const auto rels = relationships(zip.get(), folder + QStringLiteral("_rels/") + workbook.mid(folder.size()) + ".rels",
                                    folder, path);
    QString firstSheetId;
    {
        Part book(zip.get(), workbook, path);
        if (!book.exists())
            throw unreadable(path, QStringLiteral("文件中没有工作表"));
        book.eachElement([&] {
            // Only the first sheet element counts; its relationship id is matched by the
            // attribute's local name "id", whatever its prefix.
            if (firstSheetId.isEmpty() && book.xml.name() == u"sheet")
                for (const QXmlStreamAttribute& a : book.xml.attributes())
                    if (a.name() == u"id")
                        firstSheetId = a.value().toString();
        });
    }
    // An unknown or missing id gives an empty name, which stops the read below.
    const QString sheetName = rels.value(firstSheetId).second;
    QString stringsName = folder + QStringLiteral("sharedStrings.xml");
    for (const auto& [type, target] : rels)
        if (type.endsWith(QLatin1String("/sharedStrings")))
            stringsName = target;
    StringsHandler strings;
    // Without a shared strings part the list stays empty, so every "s" cell becomes an empty Text
    // cell.
    Blocks stringParts(zip.get(), stringsName, path, "sst", "si");
    if (stringParts.exists())
        stringParts.parse(strings);

    Blocks sheet(zip.get(), sheetName, path, "sheetData", "row");
    if (sheetName.isEmpty() || !sheet.exists())
        throw unreadable(path, QStringLiteral("文件中没有工作表"));
    // The handler keeps references to strings.list and take, both of which live until parse
    // returns.
    SheetHandler rows(strings.list, columnCount, take);
    sheet.parse(rows);
}
