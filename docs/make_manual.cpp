// quorbel-make-manual: turns the operations manual's Markdown into an A4 PDF.
//
//   quorbel-make-manual SOURCE.md OUTPUT.pdf
//
// Images are named in the Markdown relative to the source's folder. Every image
// must load: a missing or unreadable one, an empty source or a PDF that cannot be
// written ends the program with a message and a non-zero status, so the build
// that runs it fails. The PDF is written beside OUTPUT first and renamed into
// place when it is complete, so OUTPUT is never left half-written.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Width of the text column in layout pixels (96 per inch): A4 is 210 mm wide and
// the printed document keeps 2 cm at each side; a little is left for rounding.
constexpr double Text_width_px = 600.0;

int Fail(const QString& message) {
    std::fprintf(stderr, "quorbel-make-manual: %s\n", message.toLocal8Bit().constData());
    return 1;
}

struct Image_use {
    int position;
    int length;
    QTextImageFormat format;
};

// Loads every image that the document names, registers it as the document's
// resource and scales it down to the text column where it is wider. Returns the
// names that could not be loaded.
QStringList Load_images(QTextDocument& document, const QDir& base) {
    QStringList missing;
    std::vector<Image_use> uses;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            uses.push_back({fragment.position(), fragment.length(), fragment.charFormat().toImageFormat()});
        }
    }
    for (Image_use& use : uses) {
        const QString name = use.format.name();
        const QUrl url(name);
        const QString path = url.isRelative() ? base.filePath(url.path()) : url.toLocalFile();
        QImage image(path);
        if (image.isNull()) {
            missing << name;
            continue;
        }
        document.addResource(QTextDocument::ImageResource, url, image);
        double width = image.width();
        double height = image.height();
        if (width > Text_width_px) {
            height = height * Text_width_px / width;
            width = Text_width_px;
        }
        use.format.setWidth(width);
        use.format.setHeight(height);
        QTextCursor cursor(&document);
        cursor.setPosition(use.position);
        cursor.setPosition(use.position + use.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(use.format);
    }
    return missing;
}

// Gives the imported document a printed manual's look: spacing between
// paragraphs and above headings, monospaced code on a grey ground, tables with
// ruled, padded cells across the text column.
void Style_document(QTextDocument& document) {
    QFont mono("DejaVu Sans Mono");
    mono.setPointSizeF(9.0);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        const bool code_block = format.hasProperty(QTextFormat::BlockCodeFence);
        const bool in_table = cursor.currentTable() != nullptr;
        if (format.headingLevel() > 0) {
            format.setTopMargin(format.headingLevel() <= 2 ? 14 : 10);
            format.setBottomMargin(6);
        } else if (code_block) {
            format.setBackground(QColor(240, 240, 240));
            format.setNonBreakableLines(false);  // a line too long for the page wraps instead of being cut
            format.setLeftMargin(format.leftMargin() + 8);
            format.setTopMargin(0);
            format.setBottomMargin(0);
        } else if (!in_table && !cursor.currentList()) {
            format.setBottomMargin(6);
        } else if (cursor.currentList()) {
            format.setBottomMargin(2);
        }
        cursor.setBlockFormat(format);

        // Code spans and code blocks: a monospaced font that is certainly there.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            QTextCharFormat chars = fragment.charFormat();
            if (chars.isImageFormat() || !(code_block || chars.fontFixedPitch())) continue;
            chars.setFont(mono);
            chars.setFontFixedPitch(true);
            QTextCursor span(&document);
            span.setPosition(fragment.position());
            span.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            span.setCharFormat(chars);
        }
    }
    // A block after a code block gets the space that the code block does not keep.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.blockFormat().hasProperty(QTextFormat::BlockCodeFence)) continue;
        const QTextBlock next = block.next();
        if (next.isValid() && !next.blockFormat().hasProperty(QTextFormat::BlockCodeFence)) {
            QTextCursor cursor(block);
            QTextBlockFormat format = block.blockFormat();
            format.setBottomMargin(6);
            cursor.setBlockFormat(format);
        }
    }

    std::vector<QTextTable*> tables;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextTable* table = QTextCursor(block).currentTable();
        if (table && std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
    }
    for (QTextTable* table : tables) {
        QTextTableFormat format = table->format();
        format.setBorder(1);
        format.setBorderBrush(QColor(150, 150, 150));
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(3);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setBottomMargin(8);
        table->setFormat(format);
        for (int column = 0; column < table->columns(); ++column) {
            QTextTableCellFormat head = table->cellAt(0, column).format().toTableCellFormat();
            head.setBackground(QColor(230, 230, 230));
            table->cellAt(0, column).setFormat(head);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // No screen is needed: the document is laid out and printed off-screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) return Fail("usage: quorbel-make-manual SOURCE.md OUTPUT.pdf");
    const QString source_path = arguments[1];
    const QString output_path = arguments[2];

    QFile source(source_path);
    if (!source.open(QIODevice::ReadOnly)) return Fail("cannot read " + source_path + ": " + source.errorString());
    const QString markdown = QString::fromUtf8(source.readAll());
    if (markdown.trimmed().isEmpty()) return Fail(source_path + " is empty");

    QTextDocument document;
    QFont font("DejaVu Sans");
    font.setPointSizeF(10.0);
    document.setDefaultFont(font);
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    Style_document(document);
    const QStringList missing = Load_images(document, QFileInfo(source_path).absoluteDir());
    if (!missing.isEmpty()) return Fail("cannot load the image(s) " + missing.join(", ") + " named in " + source_path);

    const QString temporary = output_path + ".tmp";
    {
        QPdfWriter writer(temporary);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        writer.setTitle("Quorbel operations manual");
        writer.setCreator("quorbel-make-manual");
        document.print(&writer);
    }
    QFile written(temporary);
    if (!written.exists() || written.size() < 1000) {
        written.remove();
        return Fail("could not write " + output_path);
    }
    QFile::remove(output_path);
    if (!written.rename(output_path)) {
        written.remove();
        return Fail("could not move " + temporary + " to " + output_path);
    }
    return 0;
}
