#include "dataaccess/batch_reader.h"

#include "dataaccess/driver_statement.h"
#include "dataaccess/error_text.h"
#include "dataaccess/messages.h"

#include <algorithm>
#include <utility>

namespace dataaccess {
namespace {

class Reader {
 public:
  Reader(SQLHDBC connection, SQLHSTMT statement, bool keepFirstRows, const MessageObserver& observer)
      : connection_(connection), statement_(statement), keepFirstRows_(keepFirstRows), observer_(observer) {}

  BatchOutcome run(std::u16string_view text) {
    // See driver_statement.h: through the manager, a batch whose first result is an error would end there, and the
    // errors of a step would come ranked, not in the server's order.
    if (const auto driver = driverStatement(connection_, statement_)) {
      calls_ = driver->calls;
      statement_ = driver->handle;
    }
    SQLRETURN rc = calls_->execDirect(statement_, odbcText(text), SQLINTEGER(text.size()));
    tellMessages(rc);
    if (rc == SQL_ERROR) {
      noteError();
      // The manager answers "no more results" after a failed execution without asking the driver.
      if (connectionDead(connection_) || calls_ == &managerCalls()) return finish();
    } else if (SQL_SUCCEEDED(rc)) {
      readResult();
    } else if (rc != SQL_NO_DATA) {
      return finish();
    }
    while (true) {
      rc = calls_->moreResults(statement_);
      tellMessages(rc);
      if (rc == SQL_NO_DATA) break;
      if (rc == SQL_ERROR) {
        noteError();
        if (connectionDead(connection_)) break;
      } else if (SQL_SUCCEEDED(rc)) {
        readResult();
      } else {
        break;
      }
    }
    return finish();
  }

 private:
  void noteError() {
    failed_ = true;
    if (outcome_.error) return;
    const auto records = observed_ ? *std::exchange(observed_, std::nullopt) : stepRecords();
    // A step can fail without records of its own (a procedure's error is reported once, its DONEPROC fails again).
    if (!records.empty()) outcome_.error = stepError(records);
  }

  // Hands the step's records to the observer, and keeps them for noteError: a record is read once only.
  void tellMessages(SQLRETURN rc) {
    observed_.reset();
    if (!observer_ || (rc != SQL_SUCCESS_WITH_INFO && rc != SQL_ERROR)) return;
    observed_ = stepRecords();
    for (const auto& record : *observed_) {
      observer_(ServerMessage{int(record.native), record.state, withoutDriverPrefixes(record.text),
                              !record.state.starts_with(u"01")});
    }
  }

  // The records of the step that failed, in the server's order where the driver's own functions are used (the
  // manager asks the driver with SQLGetDiagRec, which ranks them: odbc_handles.h).
  std::vector<DiagRecord> stepRecords() {
    if (calls_ != &managerCalls()) return diagnosticsAsSent(statement_, calls_->getDiagField);
    return diagnostics(SQL_HANDLE_STMT, statement_, calls_->getDiagRec);
  }

  BatchOutcome finish() {
    if (failed_ && !outcome_.error) outcome_.error = Error(messages::errorWithoutText());
    return std::move(outcome_);
  }

  // Reads the current result's rows when it is the first row set and rows are wanted; others are skipped by the
  // next SQLMoreResults.
  void readResult() {
    observed_.reset();  // a failed fetch has records of its own
    SQLSMALLINT columnCount = 0;
    if (!SQL_SUCCEEDED(calls_->numResultCols(statement_, &columnCount)) || columnCount <= 0) return;
    if (!keepFirstRows_ || outcome_.firstRows) return;
    ResultTable table;
    for (SQLUSMALLINT column = 1; column <= columnCount; ++column) {
      SQLWCHAR name[512] = {};
      SQLSMALLINT length = 0;
      SQLSMALLINT type = 0;
      SQLULEN size = 0;
      SQLSMALLINT digits = 0;
      SQLSMALLINT nullable = 0;
      calls_->describeCol(statement_, column, name, SQLSMALLINT(std::size(name)), &length, &type, &size, &digits,
                          &nullable);
      table.columns.push_back(
          fromOdbcText(name, size_t(std::clamp<SQLSMALLINT>(length, 0, SQLSMALLINT(std::size(name) - 1)))));
    }
    while (true) {
      const SQLRETURN rc = calls_->fetch(statement_);
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) {
        noteError();
        break;
      }
      for (SQLUSMALLINT column = 1; column <= columnCount; ++column) {
        readValue(column, table.values);
        table.valueEnds.push_back(table.values.size());
      }
    }
    outcome_.firstRows = std::move(table);
  }

  // Appends the column's value to values.
  void readValue(SQLUSMALLINT column, std::u16string& values) {
    SQLWCHAR buffer[2048];
    constexpr SQLLEN room = SQLLEN(std::size(buffer)) - 1;  // the driver ends every piece with a zero
    while (true) {
      SQLLEN indicator = 0;
      const SQLRETURN rc = calls_->getData(statement_, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) {
        noteError();
        break;
      }
      if (indicator == SQL_NULL_DATA) break;
      const bool more = rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator / 2 > room);
      const SQLLEN count = more ? room : std::min<SQLLEN>(indicator / 2, room);
      values += fromOdbcText(buffer, size_t(std::max<SQLLEN>(count, 0)));
      if (!more) break;
    }
  }

  SQLHDBC connection_;
  SQLHSTMT statement_;
  const StatementCalls* calls_ = &managerCalls();
  bool keepFirstRows_;
  const MessageObserver& observer_;
  std::optional<std::vector<DiagRecord>> observed_;  // the current step's records, when the observer has had them
  bool failed_ = false;
  BatchOutcome outcome_;
};

}  // namespace

BatchOutcome runBatch(SQLHDBC connection, SQLHSTMT statement, std::u16string_view text, bool keepFirstRows,
                      const MessageObserver& observer) {
  return Reader(connection, statement, keepFirstRows, observer).run(text);
}

bool connectionDead(SQLHDBC connection) {
  SQLUINTEGER dead = SQL_CD_FALSE;
  return SQL_SUCCEEDED(SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
         dead == SQL_CD_TRUE;
}

}  // namespace dataaccess
