#pragma once
// The table of the "Runs" page: one row for each run of this session, complete or
// not, with the figures of the report quorbel-run gives for the same run.
#include <string>
#include <vector>

#include "app/record/run_result.h"

class QComboBox;
class QTableWidget;

// The texts of the r, A and B edits when Start was pressed.
struct Typed_parameters {
    std::string r, A, B;
};

class Runs_page {
public:
    explicit Runs_page(QTableWidget* table);

    // A complete run's row shows the r, A and B it read; the row of a run that
    // did not complete shows what was typed, which it may not have read.
    void Add(record::Run_result run, const Typed_parameters& typed = {});
    const std::vector<record::Run_result>& Runs() const { return runs_; }

    // What "Save results..." writes: a JSON array of every run's object
    // (record::Run_json), or their CSV (record::Runs_csv), a run that did not
    // complete a row with its outcome and empty figures.
    std::string Results_json() const;
    std::string Results_csv() const;

    // The arithmetic chosen for the next run (frame/arithmetic.h), and its box.
    Arithmetic Chosen_arithmetic() const;
    QComboBox* Arithmetic_box() const { return arithmetic_; }

    // The columns' titles, in their order.
    static const std::vector<const char*>& Columns();

private:
    QTableWidget* table_;
    QComboBox* arithmetic_;
    std::vector<record::Run_result> runs_;
};
