#pragma once
// What "确定" writes: the properties in the order the Windows editor writes them, the password only where the user
// allowed it to be saved, and the bytes of the file.

#include "dataaccess/init_string.h"

#include <QByteArray>

namespace datalinkeditor {

// Provider, Password, Integrated Security, Persist Security Info, User ID, Initial Catalog, Data Source, then every
// other property in the order it has. The password goes unless "Persist Security Info" is on; rows without a
// name go too.
dataaccess::InitProperties savedProperties(const dataaccess::InitProperties& all);

// A non-empty password is among them: the file has to be kept from other users.
bool holdsPassword(const dataaccess::InitProperties& saved);

QByteArray fileBytes(const dataaccess::InitProperties& saved);

}  // namespace datalinkeditor
