/*
 * Decodes a picture held as an RCDATA resource through a chain of WIC objects: factory, stream,
 * decoder, first frame, then a converter to premultiplied BGRA. Decoded owns that chain so each
 * call releases it as a whole. pictureSize stops at the converter. loadPicture adds a scaler and
 * copies the pixels into a DIB section that drawBitmap alpha-blends. COM must be initialized on
 * the calling thread for CoCreateInstance to succeed.
 */
#include "windows/picture.h"

#include "windows/error.h"

#include <wincodec.h>

#include <utility>

namespace win32 {

namespace {

// Holds one reference to a COM object and releases it.
template <typename Interface>
class ComReference {
 public:
  ComReference() = default;
  // A copy would release the same reference twice.
  ComReference(const ComReference&) = delete;
  ComReference& operator=(const ComReference&) = delete;
  ~ComReference() {
    if (pointer_) pointer_->Release();
  }
  // Each call here is on an empty reference; a held pointer passed this way would be overwritten
  // without a Release.
  Interface** out() { return &pointer_; }
  Interface* operator->() const { return pointer_; }
  Interface* get() const { return pointer_; }

 private:
  Interface* pointer_ = nullptr;
};

// Members are destroyed in reverse order, so the converter is released first and the factory last.
struct Decoded {
  ComReference<IWICImagingFactory> factory;
  ComReference<IWICStream> stream;
  ComReference<IWICBitmapDecoder> decoder;
  ComReference<IWICBitmapFrameDecode> frame;
  ComReference<IWICFormatConverter> converter;  // the frame as premultiplied BGRA
};

void decode(HINSTANCE module, const wchar_t* resource, Decoded& decoded) {
  HRSRC found = FindResourceW(module, resource, MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!found) throwSystemError("FindResourceW");
  HGLOBAL loaded = LoadResource(module, found);
  if (!loaded) throwSystemError("LoadResource");
  // The stream reads these bytes in place; resource data stays mapped while the module is loaded
  // and needs no unlock.
  auto* bytes = static_cast<BYTE*>(LockResource(loaded));
  const DWORD size = SizeofResource(module, found);

  checkResult(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                               reinterpret_cast<void**>(decoded.factory.out())),
              "CoCreateInstance(WICImagingFactory)");
  checkResult(decoded.factory->CreateStream(decoded.stream.out()), "IWICImagingFactory::CreateStream");
  checkResult(decoded.stream->InitializeFromMemory(bytes, size), "IWICStream::InitializeFromMemory");
  checkResult(decoded.factory->CreateDecoderFromStream(decoded.stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                       decoded.decoder.out()),
              "IWICImagingFactory::CreateDecoderFromStream");
  // Frame 0 only; any further frames of an animated or multi-page image are ignored.
  checkResult(decoded.decoder->GetFrame(0, decoded.frame.out()), "IWICBitmapDecoder::GetFrame");
  checkResult(decoded.factory->CreateFormatConverter(decoded.converter.out()),
              "IWICImagingFactory::CreateFormatConverter");
  // AlphaBlend with AC_SRC_ALPHA expects premultiplied pixels, so the format is fixed here.
  checkResult(decoded.converter->Initialize(decoded.frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                            nullptr, 0, WICBitmapPaletteTypeCustom),
              "IWICFormatConverter::Initialize");
}

}  // namespace

SIZE pictureSize(HINSTANCE module, const wchar_t* resource) {
  Decoded decoded;
  decode(module, resource, decoded);
  UINT width = 0;
  UINT height = 0;
  checkResult(decoded.converter->GetSize(&width, &height), "IWICBitmapSource::GetSize");
  return {static_cast<LONG>(width), static_cast<LONG>(height)};
}

Bitmap loadPicture(HINSTANCE module, const wchar_t* resource, SIZE size) {
  Decoded decoded;
  decode(module, resource, decoded);
  ComReference<IWICBitmapScaler> scaler;
  checkResult(decoded.factory->CreateBitmapScaler(scaler.out()), "IWICImagingFactory::CreateBitmapScaler");
  const auto width = static_cast<UINT>(size.cx);
  const auto height = static_cast<UINT>(size.cy);
  checkResult(scaler->Initialize(decoded.converter.get(), width, height, WICBitmapInterpolationModeFant),
              "IWICBitmapScaler::Initialize");

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size.cx;
  // A negative height makes row 0 the top row, so CopyPixels can fill the buffer straight.
  info.bmiHeader.biHeight = -size.cy;  // top-down, as WIC writes its rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  Bitmap bitmap{BitmapHandle(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0)), size};
  if (!bitmap.handle) throwSystemError("CreateDIBSection");
  // 32-bit rows need no padding to reach DWORD alignment: 100 pixels wide gives 400 bytes a row
  // and 400 × height in all.
  const UINT stride = width * 4;
  checkResult(scaler->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(pixels)),
              "IWICBitmapSource::CopyPixels");
  return bitmap;
}

void drawBitmap(HDC target, const Bitmap& bitmap) {
  HDC source = CreateCompatibleDC(target);
  HGDIOBJ previous = SelectObject(source, bitmap.handle.get());
  // A constant alpha of 255 leaves only each pixel's own alpha to decide the blend.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(target, 0, 0, bitmap.size.cx, bitmap.size.cy, source, 0, 0, bitmap.size.cx, bitmap.size.cy, blend);
  // The DIB is put back out of the memory DC before that DC is deleted, so it is not left selected
  // in a deleted DC.
  SelectObject(source, previous);
  DeleteDC(source);
}

}  // namespace win32
