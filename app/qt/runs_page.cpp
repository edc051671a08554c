/*
 * Shows runs as table rows and turns them into JSON or CSV text. Add formats a run through Cells,
 * which reads most values from the run's JSON object, and then keeps the run in runs_, from which
 * both exports are built anew at each call. Column_titles, the push order in Cells and the column
 * numbers in Add must agree, so a new column means changing all three.
 */
#include "app/qt/runs_page.h"

#include <cstdio>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "app/record/results_file.h"

namespace {

using Json = nlohmann::ordered_json;

// Matched to the cells by position alone. The escaped bytes are UTF-8, which is why the
// constructor converts the titles with fromUtf8.
const std::vector<const char*> Column_titles = {
    "Start",    "P",         "r",          "A",         "B",          "Epochs", "T-pattern",
    "Seed",     "Arithmetic", "Acc. 3 [%]", "t 3 [\xC2\xB5s]", "Acc. 2 [%]", "t 2 [\xC2\xB5s]", "Acc. 1 [%]", "t 1 [\xC2\xB5s]",
    "Total [s]", "Status",   "w1",         "fh",        "w2_start",   "w2",     "outputs"};

// Keeps trailing zeros, so that figures in a column line up: 97.5 with 2 decimals gives "97.50".
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A figure of the report as the report writes it.
std::string Figure(const Json& value) {
    if (value.is_null()) return "";
    // Returned directly because dump() would put the string in quotes.
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

std::string Status(const record::Run_result& run) {
    switch (run.Result) {
        case record::Outcome::Complete: return "complete";
        case record::Outcome::Corrected: return "complete, P replaced by 25";
        // The last message box of the run serves as the reason; without one, nothing follows the
        // colon.
        case record::Outcome::Ended: return "ended: " + (run.Messages.empty() ? std::string() : run.Messages.back());
        case record::Outcome::Failed: return "failed: " + run.Error;
        case record::Outcome::Not_started: return "not started";
    }
    return "";
}

// The row's cells, from the run's object in the results file.
std::vector<std::string> Cells(const record::Run_result& run, const Typed_parameters& typed) {
    const Json json = record::Run_json(run);
    // The "algorithms" key marks a complete run; the accuracies, times and fingerprints are read
    // only when it is there.
    const bool complete = json.contains("algorithms");
    // The contains check must come first, since operator[] on a const object requires the key to
    // exist. A missing key gives an empty cell.
    auto at = [&](const char* key) { return json.contains(key) ? Figure(json[key]) : std::string(); };

    std::vector<std::string> cells;
    // The time of day; the cell's tip and the saved results give the date and zone too.
    const std::string& start = run.Origin.Start_time;  // 2026-12-22T10:31:07+01:00
    // Eight characters from index 11 are the time, 10:31:07 in the example; a text shorter than 19
    // characters is shown whole.
    cells.push_back(start.size() >= 19 ? start.substr(11, 8) : start);
    for (const char* key : {"P", "r", "A", "B", "epochs_run", "tpattern", "seed", "arithmetic"}) cells.push_back(at(key));
    if (!complete) {
        // Cells 2, 3 and 4 are r, A and B, after the start time and P. For an incomplete run they
        // show the text as typed instead of the values from the JSON.
        cells[2] = typed.r;
        cells[3] = typed.A;
        cells[4] = typed.B;
    }
    for (const char* name : {"Algorithm-3", "Algorithm-2", "Algorithm-1"}) {
        std::string accuracy, per_image;
        if (complete)
            for (const Json& test : json["algorithms"])
                if (test["name"] == name) {
                    accuracy = Fixed(test["accuracy"].get<double>(), 2);
                    per_image = Fixed(test["t_per_image_us"]["median"].get<double>(), 3);
                }
        // Pushed even when empty, so that a missing test does not shift the later columns to the
        // left.
        cells.push_back(accuracy);
        cells.push_back(per_image);
    }
    cells.push_back(Fixed(run.Total_ms / 1000, 1));
    cells.push_back(Status(run));
    for (const char* key : {"w1", "fh", "w2_start", "w2", "outputs"})
        cells.push_back(complete ? Figure(json["fingerprints"][key]) : std::string());
    return cells;
}

}  // namespace

const std::vector<const char*>& Runs_page::Columns() { return Column_titles; }

Runs_page::Runs_page(QTableWidget* table) : table_(table) {
    // The arithmetic of the next run, beside the page's buttons: the form's own
    // controls stay as they are.
    QWidget* page = table_->parentWidget();
    auto* label = new QLabel("Arithmetic", page);
    label->setObjectName("Label_arithmetic");
    label->setFont(table_->font());
    label->adjustSize();
    arithmetic_ = new QComboBox(page);
    arithmetic_->setObjectName("Arithmetic_choice");
    arithmetic_->setFont(table_->font());
    // Each item carries its enum value as data, so Chosen_arithmetic depends on neither the order
    // nor the wording of the items.
    for (Arithmetic a : {Arithmetic::X87, Arithmetic::Double, Arithmetic::Float})
        arithmetic_->addItem(Arithmetic_name(a), static_cast<int>(a));
    arithmetic_->setToolTip("x87: the program's own arithmetic. double, float: a device's, bit for bit");
    // Uses the table's geometry as it is now, so the table must have its place and size before
    // this constructor runs. A table at y 0 with height 200 has its bottom at 199, which puts the
    // box at 208.
    const int top = table_->geometry().bottom() + 9;
    label->move(272, top + 4);
    arithmetic_->setGeometry(label->geometry().right() + 8, top, 81, 25);
    table_->setColumnCount(static_cast<int>(Column_titles.size()));
    QStringList titles;
    for (const char* title : Column_titles) titles << QString::fromUtf8(title);
    table_->setHorizontalHeaderLabels(titles);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    table_->setTabKeyNavigation(false);  // the Tab key moves on to the next control, as everywhere in the form
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void Runs_page::Add(record::Run_result run, const Typed_parameters& typed) {
    const std::vector<std::string> cells = Cells(run, typed);
    const int row = table_->rowCount();
    table_->insertRow(row);
    for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
        auto* item = new QTableWidgetItem(QString::fromStdString(cells[static_cast<std::size_t>(column)]));
        // Right-aligns the numbers: P to Epochs (1 to 5), Seed (7), and the accuracies, times and
        // total (9 to 15).
        const bool figure = (column >= 1 && column <= 5) || column == 7 || (column >= 9 && column <= 15);
        if (figure) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (column == 0) item->setToolTip(QString::fromStdString(run.Origin.Start_time));
        // The table takes ownership of the item.
        table_->setItem(row, column, item);
    }
    table_->scrollToBottom();
    // Moved only here, at the end, because the loop above still reads the start time from run.
    runs_.push_back(std::move(run));
}

Arithmetic Runs_page::Chosen_arithmetic() const { return static_cast<Arithmetic>(arithmetic_->currentData().toInt()); }

std::string Runs_page::Results_json() const {
    // An explicit array, so that with no runs the text is "[]" and not "null".
    Json runs = Json::array();
    for (const record::Run_result& run : runs_) runs.push_back(record::Run_json(run));
    return runs.dump(2) + "\n";
}

std::string Runs_page::Results_csv() const {
    std::vector<std::pair<std::string, Json>> reports;
    // Runs that did not start are left out but keep their number: if the second of three did not
    // start, the names are "window run 1" and "window run 3".
    for (std::size_t i = 0; i < runs_.size(); ++i)
        if (runs_[i].Result != record::Outcome::Not_started)
            reports.emplace_back("window run " + std::to_string(i + 1), record::Run_json(runs_[i]));
    return record::Runs_csv(reports);
}
