#include "platform/sql/SchemaTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/sql/Sql.h"

namespace sql {

namespace {

// The b-tree page kinds of a table (the schema table is one): an interior page lists child pages, a leaf page
// holds the entries.
constexpr std::uint8_t kInteriorTablePage = 0x05;
constexpr std::uint8_t kLeafTablePage = 0x0d;
constexpr std::size_t kFileHeader = 100;
// The columns of an entry: type, name, tbl_name, rootpage, sql.
constexpr std::size_t kColumns = 5;
// SQLite reads no database whose pages leave less room than this.
constexpr unsigned kLeastUsable = 480;

using Bytes = std::vector<unsigned char>;

unsigned Read16(const Bytes& bytes, std::size_t at) {
    return (unsigned{bytes[at]} << 8) | bytes[at + 1];
}

std::uint32_t Read32(const Bytes& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// A varint of the file format at `at`, ending before `end`; false where it runs past it.
bool ReadVarint(const Bytes& bytes, std::size_t& at, std::size_t end, std::uint64_t& value) {
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end) {
            return false;
        }
        const unsigned char byte = bytes[at++];
        if (i == 8) {
            value = (value << 8) | byte;
            return true;
        }
        value = (value << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0) {
            return true;
        }
    }
    return true;
}

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

// A text of a database in UTF-16 in UTF-8, as SQLite converts it for a read: a last odd byte is dropped, and
// a unit of the surrogates' range takes the unit after it, whatever that is, into one character (a lone one
// at the end stays as it is).
std::string FromUtf16(const unsigned char* text, std::size_t size, bool littleEndian) {
    const auto unit = [&](std::size_t at) -> std::uint32_t {
        return littleEndian ? (text[at] | (std::uint32_t{text[at + 1]} << 8))
                            : ((std::uint32_t{text[at]} << 8) | text[at + 1]);
    };
    const std::size_t end = size & ~std::size_t{1};
    std::string out;
    for (std::size_t at = 0; at < end;) {
        std::uint32_t c = unit(at);
        at += 2;
        if (c >= 0xd800 && c < 0xe000 && at < end) {
            const std::uint32_t next = unit(at);
            at += 2;
            c = (next & 0x3ff) + ((c & 0x3f) << 10) + (((c & 0x3c0) + 0x40) << 10);
        }
        AppendUtf8(out, c);
    }
    return out;
}

// One column's value of a record: a text or a blob as the text a read of it gives.
struct Column {
    enum Kind { kNull, kInteger, kReal, kText } kind = kNull;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;
};

// The number of body bytes of a serial type.
std::uint64_t BodySize(std::uint64_t type) {
    static constexpr std::uint64_t kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
    return type < 12 ? kSizes[type] : (type - 12) / 2;
}

Column Decode(std::uint64_t type, const unsigned char* body, std::size_t size, unsigned encoding) {
    Column column;
    // SQLite reads the two kinds the format keeps for itself (10 and 11) as NULL too.
    if (type == 0 || type == 10 || type == 11) {
        return column;
    }
    if (type == 8 || type == 9) {
        column.kind = Column::kInteger;
        column.integer = type == 8 ? 0 : 1;
        return column;
    }
    if (type <= 7) {
        std::uint64_t bits = (body[0] & 0x80) != 0 && type != 7 ? ~std::uint64_t{0} : 0;
        for (std::size_t i = 0; i < size; ++i) {
            bits = (bits << 8) | body[i];
        }
        if (type == 7) {
            static_assert(sizeof column.real == sizeof bits);
            std::copy_n(reinterpret_cast<const unsigned char*>(&bits), sizeof bits,
                        reinterpret_cast<unsigned char*>(&column.real));
            // SQLite reads a NaN as NULL.
            column.kind = std::isnan(column.real) ? Column::kNull : Column::kReal;
        } else {
            column.kind = Column::kInteger;
            column.integer = static_cast<std::int64_t>(bits);
        }
        return column;
    }
    // A blob is read as a text of the database's encoding too.
    column.kind = Column::kText;
    column.bytes = encoding == SQLITE_UTF16LE || encoding == SQLITE_UTF16BE
                       ? FromUtf16(body, size, encoding == SQLITE_UTF16LE)
                       : std::string(body, body + size);
    return column;
}

// The text a read of the column gives; nothing for NULL.
std::optional<std::string> AsText(const Column& column) {
    switch (column.kind) {
        case Column::kNull:
            return std::nullopt;
        case Column::kInteger:
            return std::to_string(column.integer);
        case Column::kReal: {
            // As SQLite writes a real as text: "5.0", "1.0e+20", "Inf".
            char text[40];
            sqlite3_snprintf(sizeof text, text, "%!.15g", column.real);
            return std::string(text);
        }
        case Column::kText:
            break;
    }
    return column.bytes;
}

class SchemaTableWalk {
  public:
    SchemaTableWalk(sqlite3_file* file, std::size_t most, bool collect)
        : file_(file), most_(most), collect_(collect) {}

    SchemaTableRead Read() {
        SchemaTableRead read;
        read.beyond = Start();
        if (read.beyond.empty() && pages_ > 0) {
            read.beyond = Walk();
        }
        if (read.beyond.empty()) {
            read.rows = std::move(rows_);
        }
        return read;
    }

  private:
    std::string Start() {
        sqlite3_int64 size = 0;
        if (file_->pMethods->xFileSize(file_, &size) != SQLITE_OK) {
            return "its size cannot be read";
        }
        // An empty file is an empty database; one too short for a header is left to SQLite to refuse.
        if (size < static_cast<sqlite3_int64>(kFileHeader)) {
            return {};
        }
        Bytes header(kFileHeader);
        if (!ReadAt(header, 0)) {
            return "its header cannot be read";
        }
        const unsigned sizeField = Read16(header, 16);
        pageSize_ = sizeField == 1 ? 65536 : sizeField;
        if (pageSize_ < 512 || pageSize_ > 65536 || (pageSize_ & (pageSize_ - 1)) != 0) {
            return {};  // not a database: SQLite refuses it itself
        }
        usable_ = pageSize_ - header[20];
        // SQLite takes only the field's two low bits; none is UTF-8.
        encoding_ = Read32(header, 56) & 3;
        // A last page the file holds only part of is read as SQLite reads it, the rest as zeros.
        pages_ = (static_cast<std::uint64_t>(size) + pageSize_ - 1) / pageSize_;
        return {};
    }

    // A read past the file's end fills the rest with zeros and tells so.
    bool ReadAt(Bytes& bytes, sqlite3_int64 offset) const {
        const int rc = file_->pMethods->xRead(file_, bytes.data(), static_cast<int>(bytes.size()), offset);
        return rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ;
    }

    bool ReadPage(Bytes& page, std::uint64_t number) const {
        return number >= 1 && number <= pages_ &&
               ReadAt(page, static_cast<sqlite3_int64>(number - 1) * pageSize_);
    }

    std::string Walk() {
        // A tree of `most` entries has at most as many leaves and fewer interior pages: listing more pages to
        // visit than that means more entries, or pages that point back at each other. Every page is counted
        // as it is listed, so that the list stays as small as the visits. The pages are visited in the
        // tree's order, so that the entries are read in the order a read of the table gives them.
        const std::size_t mostPages = 2 * most_ + 2;
        std::vector<std::uint32_t> pending{1};
        Bytes page(pageSize_);
        std::size_t listed = pending.size();
        std::size_t entries = 0;
        while (!pending.empty()) {
            const std::uint32_t number = pending.back();
            pending.pop_back();
            if (!ReadPage(page, number)) {
                return NoSchemaTable();
            }
            const std::size_t at = number == 1 ? kFileHeader : 0;
            const std::uint8_t kind = page[at];
            const unsigned cells = Read16(page, at + 3);
            if (kind == kLeafTablePage) {
                entries += cells;
                if (entries > most_) {
                    return TooMany();
                }
                if (collect_) {
                    if (std::string why = ReadLeaf(page, at, cells); !why.empty()) {
                        return why;
                    }
                }
                continue;
            }
            if (kind != kInteriorTablePage) {
                return NoSchemaTable();
            }
            const std::size_t pointers = at + 12;
            if (pointers + 2 * std::size_t{cells} > usable_) {
                return NoSchemaTable();
            }
            listed += std::size_t{cells} + 1;  // the right-most child too
            if (listed > mostPages) {
                return TooMany();
            }
            // The right-most child is visited last, each cell's child in the cells' order before it.
            pending.push_back(Read32(page, at + 8));
            for (unsigned i = cells; i-- > 0;) {
                const unsigned cell = Read16(page, pointers + 2 * std::size_t{i});
                if (cell + 4 > usable_) {
                    return NoSchemaTable();
                }
                pending.push_back(Read32(page, cell));
            }
        }
        return {};
    }

    std::string ReadLeaf(const Bytes& page, std::size_t at, unsigned cells) {
        const std::size_t pointers = at + 8;
        if (usable_ < kLeastUsable || pointers + 2 * std::size_t{cells} > usable_) {
            return NoSchemaTable();
        }
        for (unsigned i = 0; i < cells; ++i) {
            Bytes payload;
            if (std::string why = CellPayload(page, Read16(page, pointers + 2 * std::size_t{i}), payload);
                !why.empty()) {
                return why;
            }
            if (!ReadRecord(payload)) {
                return NoSchemaTable();
            }
            if (held_ > kLargestRead) {
                return TooLarge();
            }
        }
        return {};
    }

    // The payload of the leaf cell at `cell`: its part on the page, and the rest from its overflow pages.
    std::string CellPayload(const Bytes& page, std::size_t cell, Bytes& payload) {
        std::uint64_t size = 0;
        std::uint64_t rowid = 0;
        if (!ReadVarint(page, cell, usable_, size) || !ReadVarint(page, cell, usable_, rowid)) {
            return NoSchemaTable();
        }
        read_ += size;
        if (size > static_cast<std::uint64_t>(kLargestValue) || read_ > kLargestRead) {
            return TooLarge();
        }
        // How much of a payload stays on a leaf page of a table, as the file format has it.
        const std::uint64_t most = usable_ - 35;
        const std::uint64_t least = (usable_ - 12) * 32 / 255 - 23;
        std::uint64_t local = size;
        if (size > most) {
            local = least + (size - least) % (usable_ - 4);
            local = local <= most ? local : least;
        }
        if (cell + local > usable_ || (local < size && cell + local + 4 > usable_)) {
            return NoSchemaTable();
        }
        payload.assign(page.begin() + static_cast<std::ptrdiff_t>(cell),
                       page.begin() + static_cast<std::ptrdiff_t>(cell + local));
        if (local == size) {
            return {};
        }
        std::uint32_t next = Read32(page, cell + local);
        Bytes overflow(pageSize_);
        // A chain that comes back to a page of its own is no chain of a payload.
        std::unordered_set<std::uint32_t> chain;
        while (payload.size() < size) {
            if (!chain.insert(next).second || !ReadPage(overflow, next)) {
                return NoSchemaTable();
            }
            const std::size_t take = std::min<std::uint64_t>(size - payload.size(), usable_ - 4);
            payload.insert(payload.end(), overflow.begin() + 4, overflow.begin() + 4 + take);
            next = Read32(overflow, 0);
        }
        return {};
    }

    // One entry from its record: its header of serial types, then their bodies.
    bool ReadRecord(const Bytes& record) {
        std::size_t at = 0;
        std::uint64_t headerSize = 0;
        // SQLite reads a header of size 0 as one of no columns, each NULL; one that ends within its own size
        // is refused here, where SQLite would read it as none too (such an entry is no entry of the
        // program's).
        if (!ReadVarint(record, at, record.size(), headerSize) || headerSize > record.size() ||
            (headerSize != 0 && headerSize <= at)) {
            return false;
        }
        std::uint64_t body = headerSize;
        Column columns[kColumns];
        for (std::size_t i = 0; i < kColumns && at < headerSize; ++i) {
            std::uint64_t type = 0;
            if (!ReadVarint(record, at, headerSize, type)) {
                return false;
            }
            const std::uint64_t size = BodySize(type);
            if (size > record.size() - body) {
                return false;
            }
            columns[i] = Decode(type, record.data() + body, size, encoding_);
            body += size;
        }
        SchemaTableRow row;
        row.type = AsText(columns[0]).value_or("");
        row.name = AsText(columns[1]).value_or("");
        row.table = AsText(columns[2]).value_or("");
        if (columns[3].kind == Column::kInteger) {
            row.rootPage = columns[3].integer;
        }
        row.text = AsText(columns[4]);
        held_ += row.type.size() + row.name.size() + row.table.size() + (row.text ? row.text->size() : 0);
        rows_.push_back(std::move(row));
        return true;
    }

    std::string TooMany() const {
        return "its schema table holds more than " + std::to_string(most_) +
               " entries, more than this program makes";
    }
    static std::string TooLarge() { return "its schema table holds entries larger than this program makes"; }
    static std::string NoSchemaTable() { return "its schema table's pages are not a table's"; }

    sqlite3_file* const file_;
    const std::size_t most_;
    const bool collect_;
    unsigned pageSize_ = 0;
    unsigned usable_ = 0;
    unsigned encoding_ = 0;
    std::uint64_t pages_ = 0;
    std::uint64_t read_ = 0;  // the payload bytes of the entries read so far
    std::uint64_t held_ = 0;  // the bytes of the entries' texts kept so far
    std::vector<SchemaTableRow> rows_;
};

SchemaTableRead Walk(sqlite3* db, const std::string& schema, std::size_t most, bool collect) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, schema.c_str(), SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr) {
        return {};  // not open yet: nothing of it is read either
    }
    return SchemaTableWalk(file, most, collect).Read();
}

}  // namespace

SchemaTableRead ReadSchemaTable(sqlite3* db, const std::string& schema, std::size_t most) {
    return Walk(db, schema, most, true);
}

std::string SchemaTableBeyond(sqlite3* db, const std::string& schema, std::size_t most) {
    return Walk(db, schema, most, false).beyond;
}

}  // namespace sql
