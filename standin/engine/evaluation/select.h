#pragma once
// One SELECT over a catalog view, or over no table: it filters, aggregates, orders, cuts to TOP and projects, and
// gives its result columns the types SQL Server would.

#include <optional>
#include <string>
#include <vector>

#include "engine/evaluation/evaluator.h"

namespace standin {

class SelectQuery {
 public:
  SelectQuery(Evaluator& evaluator, const Query& select, const RowContext* outer);

  // The result's rows; columns receives its columns. assigning: the rows go to variables, so no column types are
  // settled.
  std::vector<std::vector<Datum>> rows(std::vector<ViewColumn>& columns, bool assigning);

 private:
  using Row = std::vector<Datum>;

  void readSource();
  bool isSourceColumn(const Expr& expr, const char* column) const;
  std::optional<std::vector<const Database*>> databasesNamed(const Catalog& catalog) const;
  std::vector<BackupRecord> historyAskedFor(ViewKind kind);
  RowContext context(const Row* row) const;
  std::vector<const Row*> filtered();
  std::vector<ViewColumn> outputColumns() const;
  Row project(const RowContext& row);
  Row orderKey(const Row& projected, const RowContext& row, size_t columnCount);
  void sortByKeys(std::vector<Row>& result, const std::vector<Row>& keys) const;
  void applyTop(std::vector<Row>& result);
  void settleTypes(std::vector<ViewColumn>& columns, std::vector<Row>& result, bool aggregating);

  Evaluator& evaluator_;
  const Query& s_;
  const RowContext* outer_;
  int codePage_;
  RowSet source_;
  std::string object_, alias_;
  bool whereAnswered_ = false;  // the source holds exactly the rows the WHERE keeps
};

}  // namespace standin
