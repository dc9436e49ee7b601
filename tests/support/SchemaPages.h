// A schema table's b-tree pages written by hand into a database file, with plain file I/O, as another
// member's own tools may write them: page 1 is the schema table's root, any page a child it names.
#pragma once

#include <algorithm>
#include <bit>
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

// A varint of the file format (of a value below 2^56, which needs no ninth byte).
inline std::vector<unsigned char> Varint(std::uint64_t value) {
    std::vector<unsigned char> bytes{static_cast<unsigned char>(value & 0x7F)};
    for (value >>= 7; value != 0; value >>= 7) {
        bytes.insert(bytes.begin(), static_cast<unsigned char>(0x80 | (value & 0x7F)));
    }
    return bytes;
}

// One column of a record: its serial type and its body.
struct RecordColumn {
    std::uint64_t type;
    std::vector<unsigned char> body;
};

inline RecordColumn TextColumn(const std::string& text) {
    return {13 + 2 * std::uint64_t{text.size()}, std::vector<unsigned char>(text.begin(), text.end())};
}

inline RecordColumn IntegerColumn(std::int8_t value) {
    return {1, {static_cast<unsigned char>(value)}};
}

// An integer in eight bytes, or a real (its IEEE bits), big-endian as the format keeps them.
inline RecordColumn EightByteColumn(std::uint64_t type, std::uint64_t bits) {
    RecordColumn column{type, std::vector<unsigned char>(8)};
    for (std::size_t i = 8; i-- > 0; bits >>= 8) {
        column.body[i] = static_cast<unsigned char>(bits);
    }
    return column;
}

inline RecordColumn RealColumn(double value) {
    return EightByteColumn(7, std::bit_cast<std::uint64_t>(value));
}

// A record: the size of its header, each column's serial type, then the bodies (a header of under 127
// bytes).
inline std::vector<unsigned char> Record(const std::vector<RecordColumn>& columns) {
    std::vector<unsigned char> types;
    std::vector<unsigned char> bodies;
    for (const RecordColumn& column : columns) {
        const std::vector<unsigned char> type = Varint(column.type);
        types.insert(types.end(), type.begin(), type.end());
        bodies.insert(bodies.end(), column.body.begin(), column.body.end());
    }
    std::vector<unsigned char> record{static_cast<unsigned char>(types.size() + 1)};
    record.insert(record.end(), types.begin(), types.end());
    record.insert(record.end(), bodies.begin(), bodies.end());
    return record;
}

// A leaf cell of rowid 1 that tells a payload of `size` bytes and holds `local` of them, followed by the
// number of the first overflow page where `size` is more than it holds.
inline std::vector<unsigned char> LeafCell(std::uint64_t size, const std::vector<unsigned char>& local,
                                           std::uint32_t overflow = 0) {
    std::vector<unsigned char> cell = Varint(size);
    cell.push_back(1);
    cell.insert(cell.end(), local.begin(), local.end());
    if (size > local.size()) {
        cell.resize(cell.size() + 4);
        Put32(cell, cell.size() - 4, overflow);
    }
    return cell;
}

// A leaf cell of rowid 1 whose whole payload is `record`.
inline std::vector<unsigned char> LeafCell(const std::vector<unsigned char>& record) {
    return LeafCell(record.size(), record);
}

// The b-tree part of page `page` of `pageSize` bytes as a table's leaf page holding `cells` in their order,
// laid down from `contentEnd` (the page's end unless named); a cell place of `cellPlace` instead of the
// first cell's where named.
inline std::vector<unsigned char> LeafTablePageOf(unsigned pageSize, std::uint32_t page,
                                                  const std::vector<std::vector<unsigned char>>& cells,
                                                  unsigned contentEnd = 0, unsigned cellPlace = 0) {
    const std::size_t at = BTreeStart(page);
    std::vector<unsigned char> bytes = LeafTablePage(pageSize, page, static_cast<unsigned>(cells.size()));
    std::size_t end = contentEnd != 0 ? contentEnd : pageSize;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        end -= cells[i].size();
        std::copy(cells[i].begin(), cells[i].end(), bytes.begin() + static_cast<std::ptrdiff_t>(end - at));
        Put16(bytes, 8 + 2 * i, static_cast<unsigned>(end));
    }
    Put16(bytes, 5, static_cast<unsigned>(end));
    if (cellPlace != 0) {
        Put16(bytes, 8, cellPlace);
    }
    return bytes;
}

// An overflow page: the next one's number, then `content` (zeros after it).
inline std::vector<unsigned char> OverflowPage(unsigned pageSize, std::uint32_t next,
                                               const std::vector<unsigned char>& content) {
    std::vector<unsigned char> bytes(pageSize);
    Put32(bytes, 0, next);
    std::copy(content.begin(), content.end(), bytes.begin() + 4);
    return bytes;
}

// Writes `bytes` at `offset` of the file at `path` (the file grows to hold them).
inline bool WriteFileBytes(const std::string& path, std::size_t offset,
                           const std::vector<unsigned char>& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return !file.fail();
}

// Writes `bytes` as the b-tree part of page `page` of the database at `path` (the file grows to hold it); an
// overflow page's bytes, which have no b-tree header, as the whole page of a page other than the first.
inline bool WriteBTreePage(const std::string& path, unsigned pageSize, std::uint32_t page,
                           const std::vector<unsigned char>& bytes) {
    return WriteFileBytes(path, std::size_t{page - 1} * pageSize + BTreeStart(page), bytes);
}

}  // namespace testschema
