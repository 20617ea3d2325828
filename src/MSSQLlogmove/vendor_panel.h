#pragma once

#include <QUrl>

namespace ui {

// The vendor's website, which the link of the vendor panel opens; chosen when the tool is built.
QUrl vendorWebsite();

}  // namespace ui
