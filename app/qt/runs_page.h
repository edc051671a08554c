#pragma once
// The table of the "Runs" page: one row for each run of this session, complete or
// not, with the figures of the report quorbel-run gives for the same run.
#include <string>
#include <vector>

#include "app/record/run_result.h"

class QTableWidget;

class Runs_page {
public:
    explicit Runs_page(QTableWidget* table);

    void Add(record::Run_result run);
    const std::vector<record::Run_result>& Runs() const { return runs_; }

    // What "Save results..." writes: a JSON array of every run's object
    // (record::Run_json), or the CSV of the complete runs (record::Runs_csv).
    std::string Results_json() const;
    std::string Results_csv() const;

    // The columns' titles, in their order.
    static const std::vector<const char*>& Columns();

private:
    QTableWidget* table_;
    std::vector<record::Run_result> runs_;
};
