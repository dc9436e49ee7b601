// QuilmarReport "<print work database>" /RUNTIME /X <macro>
//
// Prints the work tables of the print work database by the layout of the macro: to the default printer, or,
// when QUILMAR_PDF_DIR names a folder, into a new PDF file "<macro>-<n>.pdf" there, which appears only whole.
// The exit status tells the program that started it whether the report was made: 0 printed (or nothing to
// print for a preparing macro), 2 a bad command line, 3 an unusable database or layout, 4 no printer or PDF
// file, 5 painting failed. Each run ends with one line on standard error saying what happened.
//
// When QUILMAR_REPORT_OVERFLOWS names a file, every text that did not fit its cell is added to it as a line
// "<macro> TAB <work table> TAB <caption> TAB <text> TAB <width needed> TAB <width of the cell>", so that a
// layout can be checked against filled work tables.
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>

#include "reportapp/PdfFile.h"
#include "reportapp/ReportData.h"
#include "reportapp/ReportPainter.h"

namespace {

struct Args {
    std::string database;
    std::string macro;
};

// "<db>" then the switches; /X takes the macro name that follows it.
std::optional<Args> ParseArgs(int argc, char** argv) {
    if (argc < 2) {
        return std::nullopt;
    }
    Args args{argv[1], {}};
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "/RUNTIME") {
            continue;
        }
        if (a == "/X" && i + 1 < argc) {
            args.macro = argv[++i];
            continue;
        }
        return std::nullopt;
    }
    if (args.database.empty() || args.macro.empty()) {
        return std::nullopt;
    }
    return args;
}

int Finish(const std::string& macro, int status, const std::string& what) {
    std::fprintf(stderr, "QuilmarReport: %s: exit %d: %s\n", macro.c_str(), status, what.c_str());
    return status;
}

// Adds the texts that did not fit to the overflow file, when one is named; false when it cannot be written.
bool WriteOverflows(const std::string& macro, const std::vector<report::Overflow>& overflows) {
    const char* path = std::getenv("QUILMAR_REPORT_OVERFLOWS");
    if (path == nullptr || *path == '\0') {
        return true;
    }
    std::ofstream out(path, std::ios::app);
    for (const report::Overflow& o : overflows) {
        out << macro << '\t' << o.table << '\t' << o.caption << '\t' << o.text << '\t' << o.need << '\t'
            << o.room << '\n';
    }
    return static_cast<bool>(out);
}

// Paints the report and reports what did not fit; false when painting failed.
bool Paint(QPagedPaintDevice& device, const report::ReportData& data, const std::string& macro) {
    const report::PaintResult result = report::PaintReport(device, data, QDateTime::currentDateTime());
    return result.painted && WriteOverflows(macro, result.overflows);
}

QPageLayout::Orientation Orientation(const report::ReportData& data) {
    return data.layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Args> args = ParseArgs(argc, argv);
    if (!args) {
        std::fprintf(stderr, "usage: QuilmarReport \"<database>\" /RUNTIME /X <macro>\n");
        return 2;
    }
    // Runs hidden: without a display it still paints (fonts and PDF need no screen).
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QGuiApplication app(argc, argv);

    report::ReportData data;
    try {
        sql::Connection conn;
        conn.Open(args->database);
        data = report::LoadReport(conn, args->macro);
    } catch (const std::exception& e) {
        return Finish(args->macro, 3, e.what());
    }
    if (data.layout.sections.empty()) {
        return Finish(args->macro, 0, "nothing to print");
    }

    const char* pdfDir = std::getenv("QUILMAR_PDF_DIR");
    if (pdfDir != nullptr && *pdfDir != '\0') {
        report::PdfFile pdf;
        if (!pdf.Create(pdfDir, args->macro)) {
            return Finish(args->macro, 4, std::string("no PDF file can be made in ") + pdfDir);
        }
        bool painted = false;
        {
            QPdfWriter writer(&pdf.Device());
            writer.setResolution(300);
            writer.setTitle(QString::fromStdString(data.layout.title));
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), Orientation(data),
                                             QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
            painted = Paint(writer, data, args->macro);
        }
        if (!painted) {
            return Finish(args->macro, 5, "painting the PDF failed");
        }
        const std::optional<std::string> path = pdf.Publish();
        if (!path) {
            return Finish(args->macro, 4, std::string("the PDF file cannot be completed in ") + pdfDir);
        }
        return Finish(args->macro, 0, "written to " + *path);
    }

    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull()) {
        return Finish(args->macro, 4, "no default printer");
    }
    QPrinter device(printer, QPrinter::HighResolution);
    device.setDocName(QString::fromStdString(data.layout.title));
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), Orientation(data), QMarginsF(12, 12, 12, 12),
                                     QPageLayout::Millimeter));
    if (!Paint(device, data, args->macro)) {
        return Finish(args->macro, 5, "printing failed");
    }
    return Finish(args->macro, 0, "sent to " + printer.printerName().toStdString());
}
