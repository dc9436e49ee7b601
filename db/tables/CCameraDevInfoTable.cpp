/*
 * Maps the M_CAMERA_DEVINFO columns onto CAMERA_DEVINFO_REC through one descriptor whose Map lists
 * the columns in table order. TableRows derives the column names from it for MappedCameraTables.
 * ReadRecord and WriteRecord hand the record and the descriptor to ReadTermRow and WriteTermRow.
 */
#include "db/tables/CCameraDevInfoTable.h"

#include "db/ColumnName.h"
#include "db/TableRows.h"
#include "db/tables/MappedTables.h"

namespace {

struct CameraDesc {
    using Rec = CAMERA_DEVINFO_REC;
    using R = CAMERA_DEVINFO_REC;
    static constexpr std::string_view kTable = "M_CAMERA_DEVINFO";

    template <class Rc, class M>
    static void Map(Rc& r, M& m) {
        m.Text("TERM_ID", r.TERM_ID, R::TERM_ID_LEN);
        // Column numbers run from 1 while CAM is indexed from 0, so n = 3 fills CAM[2] from
        // CAMNO03 and CAM03CH01 to CAM03CH04.
        for (std::size_t n = 1; n <= R::kDevices; ++n) {
            auto& device = r.CAM[n - 1];
            m.Number(NumberedColumn("CAMNO", n, R::kDevices, 2), device.CAMNO);
            TextRun(m, NumberedColumn("CAM", n, R::kDevices, 2, "CH"), device.CH, R::CH_LEN, {}, 2);
        }
        m.Text("UPDATE", r.UPDATE, R::STAMP_LEN);
        m.Text("READDATE", r.READDATE, R::STAMP_LEN);
        m.Text("WRITEDATE", r.WRITEDATE, R::STAMP_LEN);
    }
};

using Rows = TableRows<CameraDesc>;

}  // namespace

std::vector<MappedTable> MappedCameraTables() {
    return {{CameraDesc::kTable, Rows::ColumnNames()}};
}

int CCameraDevInfoTable::ReadRecord(CAMERA_DEVINFO_REC* rec) const {
    return ReadTermRow<CameraDesc>(*rec);
}

int CCameraDevInfoTable::WriteRecord(const CAMERA_DEVINFO_REC* rec) const {
    return WriteTermRow<CameraDesc>(*rec);
}
