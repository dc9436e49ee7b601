#include "app/OpeLogReader.h"

#include <fstream>
#include <iterator>

#include "core/OpeLogLine.h"
#include "core/OperationLog.h"

std::vector<OpeLogRow> OpeLogReader::ReadNewestFirst() {
    std::ifstream in(OperationLogPath(), std::ios::binary);
    if (!in) {
        return {};
    }
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t count = data.size() / OpeLogLine::kLineBytes;
    std::vector<OpeLogRow> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view line(data.data() + data.size() - OpeLogLine::kLineBytes * (i + 1),
                                    OpeLogLine::kLineBytes);
        OpeLogRow row;
        std::size_t c = 0;
        for (const OpeLogLine::Slot slot :
             {OpeLogLine::kTime, OpeLogLine::kTermId, OpeLogLine::kKind, OpeLogLine::kDetail,
              OpeLogLine::kResult, OpeLogLine::kOperator}) {
            row.cells[c++] = OpeLogLine::Field(line, slot);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
