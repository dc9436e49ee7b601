// A schema table's b-tree pages written by hand into a database file, with plain file I/O, as another
// member's own tools may write them: page 1 is the schema table's root, any page a child it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testschema {

// Where a page's b-tree header starts: after the file header on the first page.
inline std::size_t BTreeStart(std::uint32_t page) {
    return page == 1 ? 100 : 0;
}

inline void Put16(std::vector<unsigned char>& bytes, std::size_t at, unsigned value) {
    bytes.at(at) = static_cast<unsigned char>(value >> 8);
    bytes.at(at + 1) = static_cast<unsigned char>(value);
}

inline void Put32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, value >> 16);
    Put16(bytes, at + 2, value & 0xFFFF);
}

// The b-tree part (from its header to the page's end) of page `page` of `pageSize` bytes as a table's
// interior page: `cells` child pointers, each naming one cell whose child is `child`, and `rightMost` as the
// right-most child. The cell lies at the page's end unless `cellPlace` names another place (where nothing is
// written).
inline std::vector<unsigned char> InteriorTablePage(unsigned pageSize, std::uint32_t page, unsigned cells,
                                                    std::uint32_t child, std::uint32_t rightMost,
                                                    unsigned cellPlace = 0) {
    const std::size_t at = BTreeStart(page);
    std::vector<unsigned char> bytes(pageSize - at);
    const unsigned cellSize = 5;  // the child's number and a one-byte key
    const unsigned place = cellPlace != 0 ? cellPlace : pageSize - cellSize;
    bytes[0] = 0x05;
    Put16(bytes, 3, cells);
    Put16(bytes, 5, pageSize - cellSize);
    Put32(bytes, 8, rightMost);
    for (unsigned i = 0; i < cells; ++i) {
        Put16(bytes, 12 + 2 * std::size_t{i}, place);
    }
    if (cellPlace == 0) {
        Put32(bytes, place - at, child);
        bytes[place - at + 4] = 1;
    }
    return bytes;
}

// The b-tree part of page `page` of `pageSize` bytes as a table's leaf page that tells `cells` entries (their
// bytes are not written).
inline std::vector<unsigned char> LeafTablePage(unsigned pageSize, std::uint32_t page, unsigned cells) {
    std::vector<unsigned char> bytes(pageSize - BTreeStart(page));
    bytes[0] = 0x0d;
    Put16(bytes, 3, cells);
    return bytes;
}

// Writes `bytes` as the b-tree part of page `page` of the database at `path` (the file grows to hold it).
inline bool WriteBTreePage(const std::string& path, unsigned pageSize, std::uint32_t page,
                           const std::vector<unsigned char>& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(std::size_t{page - 1} * pageSize + BTreeStart(page)));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return !file.fail();
}

}  // namespace testschema
