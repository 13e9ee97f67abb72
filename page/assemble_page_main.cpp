// Build tool: writes the page exactly as the program hands it to the window, so that the page's
// browser tests run on the very text the program loads.
#include <fstream>
#include <iostream>
#include <string>

#include "page/assemble_page.h"
#include "page/page_assets.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: assemble-page <output.html>\n";
    return 2;
  }
  namespace page = darvia::page;
  const std::string text = page::assemblePage(page::pageTemplate(), page::fontSans(), page::fontMono());
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) {
    std::cerr << "assemble-page: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
