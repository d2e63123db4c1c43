// The program's own resources as the system reads them: the window icon
// from icon resource 32512, the icon group, the version block and the
// side-by-side manifest.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apoyo.hpp"
#include "casos.hpp"
#include "plataforma/sistema/icono_windows.hpp"
#include "plataforma/sistema/texto_ancho_windows.hpp"

namespace prueba {

namespace fs = std::filesystem;

namespace {

// Language 1033, the one every resource below is looked up in.
constexpr WORD kIngles = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// The resource types, in their wide forms.
const wchar_t* const kIcono = MAKEINTRESOURCEW(3);         // RT_ICON
const wchar_t* const kGrupoIconos = MAKEINTRESOURCEW(14);  // RT_GROUP_ICON
const wchar_t* const kManifiesto = MAKEINTRESOURCEW(24);   // RT_MANIFEST

// Looks up a resource of this program's own module by type, id and language; returns an empty view
// when it is missing or cannot be loaded, otherwise a view of the loaded bytes, which stay valid
// while the module is loaded.
std::string_view datos_recurso(const wchar_t* tipo, int id) {
  HRSRC recurso = ::FindResourceExW(nullptr, tipo, MAKEINTRESOURCEW(id), kIngles);
  if (recurso == nullptr) return {};
  HGLOBAL cargado = ::LoadResource(nullptr, recurso);
  if (cargado == nullptr) return {};
  return {static_cast<const char*>(::LockResource(cargado)), ::SizeofResource(nullptr, recurso)};
}

void icono_del_programa(Arnes& arnes) {
  struct Caso {
    int metrica;
    int lado;
  };
  // lado_icono falls back to 32 for a metric of 0 or -1 and keeps 48 and 16 as they are.
  for (const Caso caso : {Caso{0, 32}, Caso{-1, 32}, Caso{48, 48}, Caso{16, 16}}) {
    arnes.igual(plataforma::lado_icono(caso.metrica), caso.lado,
                "icon size for metric " + std::to_string(caso.metrica));
  }

  // Width and height follow the system's icon metrics, so the expected size and the reference
  // file, icono-<side>.rgba, follow the display in use.
  const int lado = plataforma::lado_icono(::GetSystemMetrics(SM_CXICON));
  const auto icono = plataforma::icono_de_recurso();
  if (!arnes.comprobar(icono.has_value(), "icon resource 32512 read")) return;
  arnes.igual(icono->ancho, lado, "icon width is the system's icon size");
  arnes.igual(icono->alto, plataforma::lado_icono(::GetSystemMetrics(SM_CYICON)), "icon height");
  // Four bytes per pixel, e.g. 4096 bytes for a 32 by 32 icon.
  arnes.igual(icono->pixeles.size(), static_cast<std::size_t>(icono->ancho * icono->alto * 4), "RGBA bytes");
  // The icon group's image of that size, decoded beforehand from icons/icon.ico.
  const char* referencias = std::getenv("VARNOK_ICONOS_RGBA");  // NOLINT(concurrency-mt-unsafe)
  if (arnes.comprobar(referencias != nullptr, "VARNOK_ICONOS_RGBA names the reference images")) {
    const auto esperado = leer(fs::path(referencias) / ("icono-" + std::to_string(lado) + ".rgba"));
    if (arnes.comprobar(esperado.has_value(), "reference image of the system's size")) {
      const std::vector<std::uint8_t> bytes(esperado->begin(), esperado->end());
      arnes.comprobar(icono->pixeles == bytes,
                      "the icon's RGBA rows equal the icon file's image of that size");
    }
  }
}

/// An icon made in memory: a 32-bit colour bitmap of `bgra` (top-down) and
/// a 1-bit mask of `mascara` (one 0/1 per pixel).
HICON icono_hecho(int ancho, int alto, const std::vector<std::uint8_t>& bgra,
                  const std::vector<int>& mascara) {
  BITMAPV5HEADER cabecera{};
  cabecera.bV5Size = sizeof(cabecera);
  cabecera.bV5Width = ancho;
  // A negative height makes the DIB top-down, so the first row of bgra is the icon's top row.
  cabecera.bV5Height = -alto;
  cabecera.bV5Planes = 1;
  cabecera.bV5BitCount = 32;
  cabecera.bV5Compression = BI_RGB;
  void* bits = nullptr;
  HDC dc = ::GetDC(nullptr);
  HBITMAP color =
      ::CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&cabecera), DIB_RGB_COLORS, &bits, nullptr, 0);
  ::ReleaseDC(nullptr, dc);
  // bgra.size() bytes are copied into the section, so bgra must be exactly ancho*alto*4 bytes.
  std::memcpy(bits, bgra.data(), bgra.size());
  // Mask rows are padded to 16 bits for CreateBitmap.
  const int bytes_fila = ((ancho + 15) / 16) * 2;
  std::vector<std::uint8_t> filas(static_cast<std::size_t>(bytes_fila * alto), 0);
  for (int y = 0; y < alto; ++y) {
    for (int x = 0; x < ancho; ++x) {
      // A mask value of 1 sets that pixel's bit, most significant bit first within each byte: x =
      // 1 sets 0x40 of the row's first byte.
      if (mascara[static_cast<std::size_t>(y * ancho + x)] != 0) {
        filas[static_cast<std::size_t>(y * bytes_fila + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  HBITMAP mapa_mascara = ::CreateBitmap(ancho, alto, 1, 1, filas.data());
  // TRUE makes an icon rather than a cursor; both bitmaps can be deleted after CreateIconIndirect,
  // which keeps its own copies.
  ICONINFO info{TRUE, 0, 0, mapa_mascara, color};
  HICON icono = ::CreateIconIndirect(&info);
  ::DeleteObject(color);
  ::DeleteObject(mapa_mascara);
  return icono;
}

void icono_sin_alfa(Arnes& arnes) {
  // Four pixels by two rows; blue, green, red differ per pixel.
  std::vector<std::uint8_t> bgra;
  // Every pixel's alpha byte is 0, so the colour bitmap carries no alpha.
  for (std::uint8_t p = 0; p < 8; ++p)
    bgra.insert(bgra.end(), {static_cast<std::uint8_t>(10 + p), 100, 200, 0});
  const std::vector<int> mascara = {0, 1, 0, 1, 1, 1, 0, 0};

  HICON sin_alfa = icono_hecho(4, 2, bgra, mascara);
  const auto desde_mascara = plataforma::icono_rgba(sin_alfa);
  ::DestroyIcon(sin_alfa);
  if (arnes.comprobar(desde_mascara.has_value(), "an icon without alpha is read")) {
    std::vector<std::uint8_t> esperado;
    for (std::size_t p = 0; p < 8; ++p) {
      // Expected RGBA: red and blue change places, and alpha is 255 where the mask is 0 and 0
      // where it is 1; e.g. pixel 1, mask 1, gives 200, 100, 11, 0.
      esperado.insert(esperado.end(), {200, 100, static_cast<std::uint8_t>(10 + p),
                                       static_cast<std::uint8_t>(mascara[p] == 0 ? 255 : 0)});
    }
    arnes.comprobar(desde_mascara->pixeles == esperado, "alpha from the mask, red and blue swapped");
  }

  // One pixel with alpha: the colour bitmap's alpha counts, the mask does not.
  bgra[3 + 4 * 5] = 128;
  // The byte at 3 + 4*5, set above, is the alpha of pixel 5, the second pixel of the second row.
  HICON con_alfa = icono_hecho(4, 2, bgra, mascara);
  const auto propio = plataforma::icono_rgba(con_alfa);
  ::DestroyIcon(con_alfa);
  if (arnes.comprobar(propio.has_value(), "an icon with alpha is read")) {
    std::vector<std::uint8_t> alfas;
    for (std::size_t i = 3; i < propio->pixeles.size(); i += 4) alfas.push_back(propio->pixeles[i]);
    // Once any alpha is nonzero the mask no longer counts: pixels with mask 0 now keep alpha 0
    // instead of getting 255.
    arnes.comprobar(alfas == std::vector<std::uint8_t>{0, 0, 0, 0, 0, 128, 0, 0},
                    "the colour bitmap's alpha kept");
  }

  // Monochrome: AND and XOR planes only, no colour bitmap.
  const std::vector<std::uint8_t> planos(32 * 4 * 2, 0x0F);
  // 32 by 32 at one bit is 4 bytes a row and 128 bytes a plane, so the AND plane is the first half
  // of planos and the XOR plane the second.
  HICON monocromo = ::CreateIcon(nullptr, 32, 32, 1, 1, planos.data(), planos.data() + 128);
  arnes.comprobar(monocromo != nullptr, "a monochrome icon is made");
  arnes.comprobar(!plataforma::icono_rgba(monocromo).has_value(), "a monochrome icon is refused");
  ::DestroyIcon(monocromo);

  // The mask over fewer pixels than the colour: the rest keep their alpha.
  std::vector<std::uint8_t> tres(12, 0);
  // Three pixels of colour against a mask read as two 4-byte pixels: pixel 0, mask 0, gets 255;
  // pixel 1, mask 255, gets 0; pixel 2 lies beyond the mask and keeps its 0.
  plataforma::alfa_desde_mascara(tres, std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 255});
  arnes.comprobar(tres[3] == 255 && tres[7] == 0 && tres[11] == 0, "the mask covers only its own pixels");
}

#pragma pack(push, 2)
// Packed to 2 bytes, so each entry is 14 bytes, as stored in the icon group resource after its
// 6-byte header.
struct EntradaGrupo {
  BYTE ancho, alto, colores, reservado;
  WORD planos, bits;
  DWORD tam;
  WORD id;
};
#pragma pack(pop)

void grupo_de_iconos(Arnes& arnes) {
  const std::string_view grupo = datos_recurso(kGrupoIconos, 32512);
  if (!arnes.comprobar(grupo.size() >= 6, "icon group 32512, language 1033")) return;
  // The header's three words: reserved, resource type (1 for icons) and image count.
  WORD cabecera[3];
  std::memcpy(cabecera, grupo.data(), sizeof(cabecera));
  arnes.igual(cabecera[1], WORD{1}, "the group holds icons");
  // Entries are read only once the group is long enough for six of them, 6 + 6*14 = 90 bytes.
  if (!arnes.igual(cabecera[2], WORD{6}, "six images") || grupo.size() < 6 + 6 * sizeof(EntradaGrupo)) return;
  const int lados[] = {16, 32, 48, 64, 128, 256};
  for (int i = 0; i < 6; ++i) {
    EntradaGrupo entrada{};
    std::memcpy(&entrada, grupo.data() + 6 + i * sizeof(EntradaGrupo), sizeof(entrada));
    // A width byte of 0 stands for 256, which a byte cannot hold.
    const int lado = entrada.ancho == 0 ? 256 : entrada.ancho;
    arnes.igual(lado, lados[i], "image size");
    arnes.igual(entrada.bits, WORD{32}, "32 bits per pixel");
    const std::string_view imagen = datos_recurso(kIcono, entrada.id);
    // Each image, found by the entry's id, must start with the 8-byte PNG signature; a missing
    // image gives an empty view and fails this check.
    arnes.comprobar(imagen.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8), "each image is a PNG");
  }
}

std::string valor_de_texto(const std::vector<char>& bloque, const wchar_t* clave) {
  void* valor = nullptr;
  UINT largo = 0;
  // Strings are looked up under language 0000 and code page 04b0, the translation the block's own
  // entry is checked to carry above.
  std::wstring camino = std::wstring(L"\\StringFileInfo\\000004b0\\") + clave;
  // A missing or empty value gives "(none)", so a failed comparison shows it.
  if (!::VerQueryValueW(bloque.data(), camino.c_str(), &valor, &largo) || largo == 0) return "(none)";
  // largo counts wide characters including the terminator, which is trimmed before conversion.
  std::wstring_view texto(static_cast<const wchar_t*>(valor), largo);
  while (!texto.empty() && texto.back() == L'\0') texto.remove_suffix(1);
  return plataforma::a_utf8_reparado(texto);
}

void bloque_de_version(Arnes& arnes) {
  const fs::path programa = este_programa();
  DWORD ignorado = 0;
  // A size of 0 means the file has no version block.
  const DWORD tam = ::GetFileVersionInfoSizeW(programa.c_str(), &ignorado);
  if (!arnes.comprobar(tam > 0, "the program has a version block")) return;
  std::vector<char> bloque(tam);
  if (!arnes.comprobar(::GetFileVersionInfoW(programa.c_str(), 0, tam, bloque.data()) != 0,
                       "version block read")) {
    return;
  }
  VS_FIXEDFILEINFO* fijo = nullptr;
  UINT largo = 0;
  if (arnes.comprobar(::VerQueryValueW(bloque.data(), L"\\", reinterpret_cast<void**>(&fijo), &largo) && fijo,
                      "fixed part")) {
    // Each version word holds two 16-bit parts, high first: 0x00010001 is 1.1 and 0x00020000 is
    // 2.0, together 1.1.2.0.
    arnes.igual(fijo->dwFileVersionMS, DWORD{0x00010001}, "file version 1.1");
    arnes.igual(fijo->dwFileVersionLS, DWORD{0x00020000}, "file version .2.0");
    arnes.igual(fijo->dwProductVersionMS, DWORD{0x00010001}, "product version 1.1");
    arnes.igual(fijo->dwProductVersionLS, DWORD{0x00020000}, "product version .2.0");
    arnes.igual(fijo->dwFileFlagsMask, DWORD{0x3f}, "flag mask");
    arnes.igual(fijo->dwFileFlags, DWORD{0}, "no file flags");
    arnes.igual(fijo->dwFileOS, DWORD{VOS_NT_WINDOWS32}, "Windows NT 32-bit");
    arnes.igual(fijo->dwFileType, DWORD{VFT_APP}, "an application");
  }
  WORD* traduccion = nullptr;
  // The translation value is two words, so at least 4 bytes are required before both are read.
  if (arnes.comprobar(::VerQueryValueW(bloque.data(), L"\\VarFileInfo\\Translation",
                                       reinterpret_cast<void**>(&traduccion), &largo) &&
                          largo >= 4,
                      "translation entry")) {
    arnes.igual(traduccion[0], WORD{0x0000}, "language neutral");
    arnes.igual(traduccion[1], WORD{0x04b0}, "code page 1200");
  }
  struct Caso {
    const wchar_t* clave;
    const char* valor;
  };
  const Caso casos[] = {{L"CompanyName", "varnok"},
                        {L"FileDescription", "Varnok Launcher"},
                        {L"FileVersion", "1.1.2"},
                        {L"ProductName", "Varnok Launcher"},
                        {L"ProductVersion", "1.1.2"}};
  for (const auto& caso : casos) {
    arnes.igual(valor_de_texto(bloque, caso.clave), std::string(caso.valor),
                "version string " + plataforma::a_utf8_reparado(caso.clave));
  }
}

void manifiesto(Arnes& arnes) {
  const std::string_view texto = datos_recurso(kManifiesto, 1);
  arnes.comprobar(!texto.empty(), "manifest resource 1, language 1033");
  // Each piece must appear somewhere in the manifest text, whatever the attribute order or layout.
  for (const char* pieza :
       {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"", "type=\"win32\"",
        "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\""}) {
    arnes.comprobar(texto.find(pieza) != std::string_view::npos, std::string("manifest holds ") + pieza);
  }
  // The manifest must not carry these elements at all.
  for (const char* ausente : {"requestedExecutionLevel", "dpiAware", "supportedOS"}) {
    arnes.comprobar(texto.find(ausente) == std::string_view::npos, std::string("manifest lacks ") + ausente);
  }
}

}  // namespace

// None of these checks needs a server; the icon check also needs VARNOK_ICONOS_RGBA for its
// reference images.
void casos_recursos(Arnes& arnes) {
  icono_del_programa(arnes);
  icono_sin_alfa(arnes);
  grupo_de_iconos(arnes);
  bloque_de_version(arnes);
  manifiesto(arnes);
}

}  // namespace prueba
