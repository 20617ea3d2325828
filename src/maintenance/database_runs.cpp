#include "maintenance/database_runs.h"

#include "dataaccess/error_text.h"
#include "platform/name_order.h"
#include "text/strings.h"

#include <algorithm>
#include <utility>

namespace maintenance {
namespace {

// The numbers of the messages that end a database's work.
constexpr int DbccCompletedNumber = 2528;
constexpr int BackupSucceededNumber = 3014;
constexpr int BackupTerminatedNumber = 3013;
constexpr int LogFileNotFoundNumber = 50000;  // the cleanup batch's own RAISERROR, its one

// A name as the server compares names: case folded, trailing blanks dropped.
std::u16string keyOf(std::u16string_view name) {
  while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
  std::u16string key(name);
  for (char16_t& c : key) c = text::foldCase(c);
  return key;
}

// The longest of the keys that text names as a database. A name may hold quotes itself, so every closing quote
// after an opening one is tried.
std::optional<std::u16string> namedDatabase(std::u16string_view text, const std::map<std::u16string, std::u16string>& keys) {
  static const std::u16string openings[] = {u"database '", u"database \"", u"database context to '"};
  std::u16string folded(text);
  for (char16_t& c : folded) c = text::foldCase(c);
  std::optional<std::u16string> best;
  for (const std::u16string& opening : openings) {
    const char16_t quote = opening.back();
    for (size_t at = folded.find(opening); at != folded.npos; at = folded.find(opening, at + 1)) {
      const size_t start = at + opening.size();
      for (size_t end = folded.find(quote, start); end != folded.npos; end = folded.find(quote, end + 1)) {
        const std::u16string candidate = keyOf(std::u16string_view(folded).substr(start, end - start));
        if (keys.contains(candidate) && (!best || candidate.size() > best->size())) best = candidate;
      }
    }
  }
  return best;
}

}  // namespace

DatabaseRuns::DatabaseRuns(Batch batch, const std::vector<std::u16string>& names) : batch_(batch) {
  for (const std::u16string& name : names) {
    std::u16string key = keyOf(name);
    if (given_.contains(key)) continue;
    given_.emplace(key, name);
    order_.push_back(std::move(key));
  }
}

std::vector<DatabaseResult> DatabaseRuns::take(const dataaccess::ServerMessage& message) {
  std::vector<DatabaseResult> settled;
  const size_t index = taken_++;
  const auto named = namedDatabase(message.text, given_);
  if (named && !run_.key.empty() && run_.key != *named) close(settled);
  if (!runStarted_) {
    run_.after = lastEnd_;
    runStarted_ = true;
  }
  if (named) run_.key = *named;
  if (message.error && message.number != 0) {
    run_.refused = true;
    run_.errors.push_back(message);
    refusalTexts_.push_back(dataaccess::cleanErrorText(message.text));
  }
  if (batch_ == Batch::Backup && run_.file.empty()) run_.file = backupFileNamed(message.text).value_or(u"");
  const int finishedSign = batch_ == Batch::Backup ? BackupSucceededNumber : DbccCompletedNumber;
  if (!message.error && message.number == finishedSign) run_.finished = true;
  run_.last = index;
  const bool backupEnd = message.number == BackupSucceededNumber || message.number == BackupTerminatedNumber;
  const bool cleanupEnd =
      message.number == LogFileNotFoundNumber || (!message.error && message.number == DbccCompletedNumber);
  // Nothing after the sign is this database's: its result need not wait for the next message.
  if (batch_ == Batch::Backup ? backupEnd : cleanupEnd) close(settled);
  return settled;
}

std::vector<DatabaseResult> DatabaseRuns::finish(const dataaccess::Error* failure) {
  const bool ranToItsEnd =
      !failure || std::find(refusalTexts_.begin(), refusalTexts_.end(), failure->message()) != refusalTexts_.end();
  std::vector<DatabaseResult> settled;
  close(settled);
  namePending(nullptr, settled);
  for (const std::u16string& key : order_) {
    if (named_.contains(key)) continue;
    DatabaseResult missing;
    missing.name = given_.at(key);
    missing.outcome = ranToItsEnd && !unsure_.contains(key) ? Outcome::NotFound : Outcome::NotRun;
    missing.after = lastEnd_;
    settled.push_back(std::move(missing));
  }
  return settled;
}

// Ends the current run: its result when it has a name (after those of the unnamed runs before it, which it now
// bounds), a wait for the next named run when it has none, nothing at all when none of its messages concerned a
// database of the batch.
void DatabaseRuns::close(std::vector<DatabaseResult>& settled) {
  const Run run = std::exchange(run_, Run());
  runStarted_ = false;
  if (run.key.empty() && !run.refused && !run.finished) return;
  lastEnd_ = run.last;
  if (run.key.empty()) {
    pending_.push_back(run);
    return;
  }
  namePending(&run.key, settled);
  named_.insert(run.key);
  lastNamed_ = run.key;
  settled.push_back(resultOf(run));
}

// Gives the block of unnamed runs the names no run named that sort between the named runs around it, where there
// are exactly as many; upper: the named run after them, none at the end of the batch.
void DatabaseRuns::namePending(const std::u16string* upper, std::vector<DatabaseResult>& settled) {
  if (pending_.empty()) return;
  std::vector<std::u16string> between;
  for (const std::u16string& key : order_) {
    if (named_.contains(key)) continue;
    if ((!lastNamed_ || platform::compareNames(*lastNamed_, key) < 0) &&
        (!upper || platform::compareNames(key, *upper) < 0))
      between.push_back(key);
  }
  std::sort(between.begin(), between.end(),
            [](const std::u16string& a, const std::u16string& b) { return platform::compareNames(a, b) < 0; });
  const bool matched = between.size() == pending_.size();
  if (!matched) unsure_.insert(between.begin(), between.end());
  for (size_t i = 0; i < pending_.size(); ++i) {
    if (matched) {
      pending_[i].key = between[i];
      named_.insert(pending_[i].key);
    }
    settled.push_back(resultOf(pending_[i]));
  }
  pending_.clear();
}

DatabaseResult DatabaseRuns::resultOf(const Run& run) const {
  DatabaseResult result;
  if (!run.key.empty()) result.name = given_.at(run.key);
  result.outcome = run.refused ? Outcome::Refused : run.finished ? Outcome::Done : Outcome::NotRun;
  result.errors = run.errors;
  result.file = run.file;
  result.after = run.after;
  result.last = run.last;
  return result;
}

std::vector<std::u16string> notFound(const std::vector<DatabaseResult>& results) {
  std::vector<std::u16string> names;
  for (const DatabaseResult& result : results)
    if (result.outcome == Outcome::NotFound) names.push_back(result.name);
  return names;
}

std::optional<std::u16string> backupFileNamed(std::u16string_view text) {
  static constexpr std::u16string_view opening = u"device '";
  const size_t at = text.find(opening);
  if (at == text.npos) return std::nullopt;
  const size_t start = at + opening.size();
  // The batch's files end in ".bak"; a name may hold a quote itself (O'Neil20240101013000_FULL.bak).
  size_t end = std::u16string_view::npos;
  for (size_t dot = text.find(u'.', start); dot != text.npos; dot = text.find(u'.', dot + 1)) {
    if (dot + 5 <= text.size() && text::equalsIgnoringCase(text.substr(dot, 5), u".bak'")) {
      end = dot + 4;
      break;
    }
  }
  if (end == text.npos) end = text.find(u'\'', start);
  if (end == text.npos) return std::nullopt;
  return std::u16string(text.substr(start, end - start));
}

}  // namespace maintenance
