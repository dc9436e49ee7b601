#include "platform/sql/SchemaTable.h"

#include <cstdint>
#include <vector>

namespace sql {

namespace {

// The b-tree page kinds of a table (the schema table is one): an interior page lists child pages, a leaf page
// holds the entries.
constexpr std::uint8_t kInteriorTablePage = 0x05;
constexpr std::uint8_t kLeafTablePage = 0x0d;
constexpr std::size_t kFileHeader = 100;

unsigned Read16(const std::vector<unsigned char>& bytes, std::size_t at) {
    return (unsigned{bytes[at]} << 8) | bytes[at + 1];
}

std::uint32_t Read32(const std::vector<unsigned char>& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

class SchemaTableWalk {
  public:
    SchemaTableWalk(sqlite3_file* file, std::size_t most) : file_(file), most_(most) {}

    std::string Beyond() {
        sqlite3_int64 size = 0;
        if (file_->pMethods->xFileSize(file_, &size) != SQLITE_OK) {
            return "its size cannot be read";
        }
        // An empty file is an empty database; one too short for a header is left to SQLite to refuse.
        if (size < static_cast<sqlite3_int64>(kFileHeader)) {
            return {};
        }
        std::vector<unsigned char> header(kFileHeader);
        if (!ReadAt(header, 0)) {
            return "its header cannot be read";
        }
        const unsigned sizeField = Read16(header, 16);
        pageSize_ = sizeField == 1 ? 65536 : sizeField;
        if (pageSize_ < 512 || pageSize_ > 65536 || (pageSize_ & (pageSize_ - 1)) != 0) {
            return {};  // not a database: SQLite refuses it itself
        }
        usable_ = pageSize_ - header[20];
        pages_ = static_cast<std::uint64_t>(size) / pageSize_;
        return Walk();
    }

  private:
    bool ReadAt(std::vector<unsigned char>& bytes, sqlite3_int64 offset) const {
        return file_->pMethods->xRead(file_, bytes.data(), static_cast<int>(bytes.size()), offset) ==
               SQLITE_OK;
    }

    std::string Walk() {
        // A tree of `most` entries has at most as many leaves and fewer interior pages: listing more pages to
        // visit than that means more entries, or pages that point back at each other. Every page is counted
        // as it is listed, so that the list stays as small as the visits.
        const std::size_t mostPages = 2 * most_ + 2;
        std::vector<std::uint32_t> pending{1};
        std::vector<unsigned char> page(pageSize_);
        std::size_t listed = pending.size();
        std::size_t entries = 0;
        while (!pending.empty()) {
            const std::uint32_t number = pending.back();
            pending.pop_back();
            if (number < 1 || number > pages_ ||
                !ReadAt(page, static_cast<sqlite3_int64>(number - 1) * pageSize_)) {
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
            pending.push_back(Read32(page, at + 8));
            for (unsigned i = 0; i < cells; ++i) {
                const unsigned cell = Read16(page, pointers + 2 * std::size_t{i});
                if (cell + 4 > usable_) {
                    return NoSchemaTable();
                }
                pending.push_back(Read32(page, cell));
            }
        }
        return {};
    }

    std::string TooMany() const {
        return "its schema table holds more than " + std::to_string(most_) +
               " entries, more than this program makes";
    }
    static std::string NoSchemaTable() { return "its schema table's pages are not a table's"; }

    sqlite3_file* const file_;
    const std::size_t most_;
    unsigned pageSize_ = 0;
    unsigned usable_ = 0;
    std::uint64_t pages_ = 0;
};

}  // namespace

std::string SchemaTableBeyond(sqlite3* db, const std::string& schema, std::size_t most) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, schema.c_str(), SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr) {
        return {};  // not open yet: nothing of it is read either
    }
    return SchemaTableWalk(file, most).Beyond();
}

}  // namespace sql
