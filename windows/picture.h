#pragma once
// The vendor panel's pictures: a PNG or JPEG held in the executable's resources, decoded by the Windows Imaging
// Component into 32-bit pixels with premultiplied alpha, at the size the screen needs.

#include <windows.h>

#include <memory>
#include <type_traits>

namespace win32 {

struct BitmapDeleter {
  void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

struct Bitmap {
  BitmapHandle handle;  // a DIB section, top-down, premultiplied BGRA
  SIZE size{};
};

// The size of the picture in the RCDATA resource of that name.
SIZE pictureSize(HINSTANCE module, const wchar_t* resource);

// The picture, scaled to size with the Fant filter, which keeps fine detail (a QR code's modules) when it shrinks.
Bitmap loadPicture(HINSTANCE module, const wchar_t* resource, SIZE size);

// The largest size with the image's proportions that fits the box.
constexpr SIZE fitted(SIZE image, SIZE box) {
  const long long width = static_cast<long long>(box.cy) * image.cx / image.cy;
  if (width <= box.cx) return {static_cast<LONG>(width), box.cy};
  return {box.cx, static_cast<LONG>(static_cast<long long>(box.cx) * image.cy / image.cx)};
}

// Draws bitmap at the top left of the device context, blended with what lies there by its alpha.
void drawBitmap(HDC target, const Bitmap& bitmap);

}  // namespace win32
