#pragma once

namespace standin {

// A database's recovery model.
enum class Recovery { Full, BulkLogged, Simple };

}  // namespace standin
