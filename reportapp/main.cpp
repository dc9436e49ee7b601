// QuilmarReport "<print work database>" /RUNTIME /X <macro>
//
// Prints the work tables of the print work database by the layout of the macro: as a PDF job handed to the
// print server's default destination, or, when QUILMAR_PDF_DIR names a folder, into a new PDF file
// "<macro>-<n>.pdf" there, which appears only whole. The exit status tells the program that started it
// whether the report was made: 0 printed (the print server took the job, or nothing to print for a preparing
// macro), 2 a bad command line, 3 an unusable database or layout, 4 no default printer (the print server
// answered that none is set) or no PDF file, 5 painting failed, 6 the print server refused the job, could not
// be reached or failed the lookup (an HTTP error, no answer in time; every wait is bounded and no password is
// ever asked for). Each run ends with one line on standard error saying what happened, with the server's
// words where it refused.
//
// When QUILMAR_REPORT_OVERFLOWS names a file, every text that did not fit its cell is added to it as a line
// "<macro> TAB <work table> TAB <caption> TAB <text> TAB <width needed> TAB <width of the cell>", so that a
// layout can be checked against filled work tables.
#include <QBuffer>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>

#include "db/PrintDbSchema.h"
#include "platform/printserver/PrintServer.h"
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

// Paints the report as PDF into `out` and reports what did not fit; false when painting failed. The PDF keeps
// its text as text, in the embedded fonts.
bool PaintPdf(QIODevice& out, const report::ReportData& data, const std::string& macro) {
    QPdfWriter writer(&out);
    writer.setResolution(300);
    writer.setTitle(QString::fromStdString(data.layout.title));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     data.layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
    const report::PaintResult result = report::PaintReport(writer, data, QDateTime::currentDateTime());
    return result.painted && WriteOverflows(macro, result.overflows);
}

// The report as a new file in the PDF folder.
int WritePdfFile(const std::string& folder, const report::ReportData& data, const std::string& macro) {
    report::PdfFile pdf;
    if (!pdf.Create(folder, macro)) {
        return Finish(macro, 4, "no PDF file can be made in " + folder);
    }
    if (!PaintPdf(pdf.Device(), data, macro)) {
        return Finish(macro, 5, "painting the PDF failed");
    }
    const std::optional<std::string> path = pdf.Publish();
    if (!path) {
        return Finish(macro, 4, "the PDF file cannot be completed in " + folder);
    }
    return Finish(macro, 0, "written to " + *path);
}

// The report as a PDF job for the print server's default destination: printed only when the server took it.
int PrintToDefault(const report::ReportData& data, const std::string& macro) {
    printserver::PrintServer server;
    switch (server.FindDefault()) {
        case printserver::Lookup::Found:
            break;
        case printserver::Lookup::NotSet:
            return Finish(macro, 4, "no default printer");
        case printserver::Lookup::Unreachable:
            return Finish(macro, 6, server.Reason());
    }
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    if (!PaintPdf(pdf, data, macro)) {
        return Finish(macro, 5, "painting the report failed");
    }
    const QByteArray& bytes = pdf.data();
    const int job = server.SubmitPdf(data.layout.title, std::string_view(bytes.constData(), bytes.size()));
    if (job == 0) {
        return Finish(macro, 6, server.Reason());
    }
    return Finish(macro, 0, "sent to " + server.Destination() + " as job " + std::to_string(job));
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
    // Plugins loaded from now on come from Qt's own folder only (those of the platform, loaded as the
    // application object is made, are also looked for beside this program: it stands where only root writes).
    QCoreApplication::setLibraryPaths({QLibraryInfo::path(QLibraryInfo::PluginsPath)});

    report::ReportData data;
    try {
        sql::Connection conn;
        conn.Open(args->database, install::PrintDbOwnSchema());
        data = report::LoadReport(conn, args->macro);
    } catch (const std::exception& e) {
        return Finish(args->macro, 3, e.what());
    }
    if (data.layout.sections.empty()) {
        return Finish(args->macro, 0, "nothing to print");
    }

    const char* pdfDir = std::getenv("QUILMAR_PDF_DIR");
    if (pdfDir != nullptr && *pdfDir != '\0') {
        return WritePdfFile(pdfDir, data, args->macro);
    }
    return PrintToDefault(data, args->macro);
}
