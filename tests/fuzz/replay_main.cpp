// Runs the fuzz target over saved inputs, for compilers without libFuzzer
// and for CTest: replay_main <file-or-directory>...
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Defined by the fuzz target linked into the same program; each saved input is passed to it once.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
void run_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector, so the
  // target still runs, on empty input.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
}  // namespace

int main(int argc, char** argv) {
  std::size_t runs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      // Only the directory's own entries, not its subdirectories' contents, in no set order.
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        run_file(entry.path());
        ++runs;
      }
    } else {
      run_file(arg);
      ++runs;
    }
  }
  std::printf("replayed %zu inputs\n", runs);
  // Exits 1 when nothing was replayed, so CTest fails for no arguments or an empty corpus.
  return runs > 0 ? 0 : 1;
}
