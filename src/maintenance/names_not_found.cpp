#include "maintenance/names_not_found.h"

#include "dataaccess/query.h"

namespace maintenance {

std::vector<std::u16string> namesNotFound(dataaccess::Query& query, Batch batch, std::vector<CheckListItem> items,
                                          const std::function<void(std::vector<CheckListItem>)>& run) {
  std::vector<std::u16string> checked;
  for (const CheckListItem& item : items)
    if (item.checked) checked.push_back(item.text);
  DatabaseRuns runs(batch, checked);
  checked = {};
  // Only a name that sent nothing can be one the server lacks, and that is told at the end alone.
  query.setMessageObserver([&runs](const dataaccess::ServerMessage& message) { runs.take(message); });
  struct ObserverReset {
    dataaccess::Query& query;
    ~ObserverReset() { query.setMessageObserver({}); }
  } reset{query};
  run(std::move(items));
  return notFound(runs.finish(nullptr));
}

}  // namespace maintenance
