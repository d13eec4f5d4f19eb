// zcube-shot from the outside: runs the binary and decodes what it writes.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the zcube-shot binary through the shell and checks its exit status, its messages, the files
// it leaves and the pictures in them. The fixture gives each test a folder of its own; run and
// shell keep captured output there only until they return, so a listing or snapshot shows just
// what the program and the test made. Pictures are decoded with libpng and giflib back to palette
// indices and compared with the frame that raw fetches for the same orientation. Later tests make
// the output fail, by permissions, limits, a full disk or signals, and compare the folder before
// and after.
constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr int PIXELS = WIDTH * HEIGHT;

struct run_result {
  // Stays -1 when the shell itself did not exit normally. A command that signal N kills inside the
  // shell usually shows as 128 + N instead.
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as an empty string, so a comparison with "" does not tell a
// missing file from an empty one.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The word in single quotes for the shell.
std::string quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) {
    // Nothing can be escaped between single quotes, so the quoting is closed, an escaped quote
    // added and the quoting reopened: it's becomes 'it'\''s'. The result can be quoted again,
    // which the nested sh -c and bash -c commands below depend on.
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  q += '\'';
  return q;
}

// The shell words that run zcube-shot with `args`.
std::string shot_command(const std::vector<std::string>& args) {
  std::string command = quoted(ZCUBE_SHOT);
  for (const std::string& arg : args) {
    command += ' ';
    command += quoted(arg);
  }
  return command;
}

// A fresh folder for each test, so that tests can run side by side.
class shot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zcube-shot-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir = pattern;
    quiet = pattern + ".quiet";
  }
  void TearDown() override {
    fs::remove_all(dir);
    fs::remove(quiet);
  }

  // Runs zcube-shot with `args`; standard output goes to `stdout_path` when
  // one is given. `before` is put in front of the command (a shell prefix
  // such as a time bound, or another user).
  run_result run(const std::vector<std::string>& args,
                 const std::string& stdout_path = "",
                 const std::string& before = "") {
    // The default capture file lives in the test's own folder. A caller's stdout_path, such as a
    // device, is neither read back nor removed.
    fs::path out =
        stdout_path.empty() ? dir / ".stdout" : fs::path(stdout_path);
    fs::path err = dir / ".stderr";
    // before is pasted in without quoting, so it must end in a space, or in "; " when it is a
    // command of its own, such as a ulimit that the shell sets for itself and passes on to the
    // program.
    std::string command = before + shot_command(args) + " > " + quoted(out) +
                          " 2> " + quoted(err);
    int status = std::system(command.c_str());
    run_result result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (stdout_path.empty()) result.out = read_file(out);
    result.err = read_file(err);
    // Both captures go before the caller looks at the folder, or entries and snapshot would list
    // them. Removing .stdout is harmless when it was not created.
    fs::remove(dir / ".stdout");
    fs::remove(err);
    return result;
  }

  // Runs a shell command; its standard output is the result's.
  run_result shell(const std::string& command) {
    fs::path out = dir / ".stdout";
    // The braces make the redirection cover the whole command, with its pipelines and background
    // jobs. The newline ends the last command, which the closing brace needs. Standard error is
    // not captured, so callers add 2>&1 when they want it.
    std::string line = "{ " + command + "\n} > " + quoted(out);
    int status = std::system(line.c_str());
    run_result result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_file(out);
    fs::remove(out);
    return result;
  }

  // Fetches the bare palette indices of one frame, a byte for each pixel, row by row. The other
  // tests use it as their reference for what an encoded picture must contain.
  std::vector<uint8_t> raw(int yaw, int pitch, bool first = false) {
    std::vector<std::string> args{std::to_string(yaw), std::to_string(pitch),
                                  "--raw"};
    if (first) args.push_back("--first");
    run_result r = run(args);
    // An ASSERT would not compile in a function that returns a value. After a failed run the
    // caller therefore still gets a vector, possibly a short one, and must check its size where it
    // matters.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.size(), size_t(PIXELS));
    return std::vector<uint8_t>(r.out.begin(), r.out.end());
  }

  std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
      names.push_back(entry.path().filename());
    // directory_iterator promises no order, so the names are sorted to make the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir;
  fs::path quiet;  // beside `dir`, for what a test does not look at
};

// Whether `path` is a character device: only then may a test write to it,
// so that no test ever makes or replaces a file in /dev.
bool is_device(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISCHR(status.st_mode);
}

// Rounds a six-bit level to eight bits: 63 gives (16065 + 31) / 63 = 255, and 32 gives 8191 / 63 =
// 130.
uint8_t expand(int level) { return uint8_t((level * 255 + 31) / 63); }

// The palette as the monitor shows it: red 0, green i >> 2, blue i >> 1,
// each kept to six bits by the DAC.
png_color shown_colour(int i) {
  // Blue wraps halfway through the palette: index 127 has 127 >> 1 = 63, full blue, while index
  // 128 has 64 & 63 = 0. Green does not wrap, since 255 >> 2 is 63.
  return {0, expand((i >> 2) & 63), expand((i >> 1) & 63)};
}

// FNV-1a over 64 bits: the byte is mixed in before the multiplication, and the product wraps
// modulo 2^64. Passing an earlier result as hash continues it over more bytes.
uint64_t fnv1a(const uint8_t* bytes, size_t count,
               uint64_t hash = 0xcbf29ce484222325u) {
  for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3u;
  return hash;
}

// Sixteen digits with leading zeros, plus the terminating zero. The sweep's lines have this fixed
// width, so the padding is part of the format being compared.
std::string hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

struct decoded_png {
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, colour_type = 0;
  // A copy, because the entries libpng hands out are freed along with its own structures.
  std::vector<png_color> palette;
  std::vector<uint8_t> pixels;
};

// The whole file in memory with a read position; offset stays at or below the size, so the
// subtraction in read_from_memory cannot wrap.
struct png_source {
  std::string bytes;
  size_t offset = 0;
};

// The callback through which libpng pulls its input. png_error does not return: it jumps back to
// the setjmp in read_png, so a truncated file does not reach the memcpy.
void read_from_memory(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<png_source*>(png_get_io_ptr(png));
  if (source->bytes.size() - source->offset < length)
    png_error(png, "unexpected end of file");
  std::memcpy(data, source->bytes.data() + source->offset, length);
  source->offset += length;
}

decoded_png read_png(const fs::path& path) {
  png_source source{read_file(path)};
  decoded_png image;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping here, where setjmp then yields a nonzero value. source and
  // image are built before this point, so the return destroys them as usual. The empty picture
  // that comes back has width 0, which the callers' size checks catch.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    ADD_FAILURE() << "libpng cannot decode " << path;
    return decoded_png{};
  }
  png_set_read_fn(png, &source, read_from_memory);
  // The identity transform keeps the stored indices; expanding them to RGB would leave nothing to
  // compare with raw.
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  image.width = png_get_image_width(png, info);
  image.height = png_get_image_height(png, info);
  image.bit_depth = png_get_bit_depth(png, info);
  image.colour_type = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &palette, &entries))
    image.palette.assign(palette, palette + entries);
  // The rows belong to libpng and go with the destroy call below, so the pixels are copied out
  // first. At 8 bits and one channel row_bytes equals the width, and the copied rows lie end to
  // end without padding.
  png_bytepp rows = png_get_rows(png, info);
  size_t row_bytes = png_get_rowbytes(png, info);
  for (png_uint_32 r = 0; r < image.height; ++r)
    image.pixels.insert(image.pixels.end(), rows[r], rows[r] + row_bytes);
  png_destroy_read_struct(&png, &info, nullptr);
  return image;
}

void expect_shown_palette(const std::vector<png_color>& palette) {
  // The loop below indexes 256 entries, so the size has to be right first. A failed ASSERT leaves
  // only this helper; the calling test goes on.
  ASSERT_EQ(palette.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    png_color want = shown_colour(i);
    EXPECT_EQ(palette[i].red, want.red) << "entry " << i;
    EXPECT_EQ(palette[i].green, want.green) << "entry " << i;
    EXPECT_EQ(palette[i].blue, want.blue) << "entry " << i;
  }
}

struct decoded_gif {
  std::vector<png_color> global_palette;
  std::vector<std::vector<uint8_t>> frames;  // whole pictures, as shown
  // In hundredths of a second, the unit of GIF. A frame without a control block adds nothing, so a
  // missing delay shows as a shorter list.
  std::vector<int> delays_cs;
  bool loops = false;
};

// Decodes with giflib and paints each image over the picture so far, as a
// viewer does for frames that leave the picture in place.
decoded_gif read_gif(const fs::path& path) {
  decoded_gif result;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) {
    ADD_FAILURE() << "giflib cannot open " << path << ": "
                  << GifErrorString(error);
    return result;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "giflib cannot decode " << path;
    DGifCloseFile(gif, &error);
    return result;
  }
  EXPECT_EQ(gif->SWidth, WIDTH);
  EXPECT_EQ(gif->SHeight, HEIGHT);
  // Without a global colour map the palette stays empty, and expect_shown_palette then fails on
  // its size.
  if (gif->SColorMap)
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[i];
      result.global_palette.push_back({c.Red, c.Green, c.Blue});
    }
  // Kept from one frame to the next, since an image may cover only part of the screen. Whatever it
  // leaves out must still show the earlier frame, and result.frames receives a copy of the whole
  // picture each time.
  std::vector<uint8_t> picture(PIXELS, 0);
  for (int f = 0; f < gif->ImageCount; ++f) {
    const SavedImage& image = gif->SavedImages[f];
    const GifImageDesc& d = image.ImageDesc;
    // A palette of the frame's own would give the indices another meaning, and comparing them with
    // raw would prove nothing about the colours.
    EXPECT_EQ(d.ColorMap, nullptr) << "frame " << f;
    EXPECT_FALSE(d.Interlace);
    EXPECT_LE(d.Left + d.Width, WIDTH);
    EXPECT_LE(d.Top + d.Height, HEIGHT);
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x)
        picture[(d.Top + y) * WIDTH + d.Left + x] =
            image.RasterBits[y * d.Width + x];
    result.frames.push_back(picture);
    GraphicsControlBlock control;
    if (DGifSavedExtensionToGCB(gif, f, &control) == GIF_OK) {
      result.delays_cs.push_back(control.DelayTime);
      // The painting above copies every index as it is, which matches a viewer only if none of
      // them is transparent.
      EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    }
  }
  // giflib files the loop extension with the image that follows it.
  if (gif->ImageCount > 0) {
    const SavedImage& image = gif->SavedImages[0];
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      // The application name and its code are 11 bytes together. Only the block's presence is
      // noted, not the repeat count that follows it.
      if (block.Function == APPLICATION_EXT_FUNC_CODE &&
          block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0)
        result.loops = true;
    }
  }
  DGifCloseFile(gif, &error);
  return result;
}

TEST_F(shot, PngIsTheRawFrameWithTheShownPalette) {
  struct orientation {
    int yaw, pitch;
    bool first;
  };
  // Odd yaws too, which the mouse cannot reach; 28/179 reaches past row 199.
  for (orientation o :
       {orientation{0, 0, true}, orientation{0, 0, false},
        orientation{37, 201, false}, orientation{28, 179, false},
        orientation{255, 128, true}}) {
    SCOPED_TRACE(::testing::Message()
                 << o.yaw << " " << o.pitch << (o.first ? " --first" : ""));
    fs::path file = dir / "frame.png";
    std::vector<std::string> args{std::to_string(o.yaw),
                                  std::to_string(o.pitch), "-o", file};
    if (o.first) args.push_back("--first");
    run_result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    decoded_png png = read_png(file);
    EXPECT_EQ(png.width, png_uint_32(WIDTH));
    EXPECT_EQ(png.height, png_uint_32(HEIGHT));
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    expect_shown_palette(png.palette);
    // Equality of the vectors also compares their lengths, so a missing or extra row fails as
    // well.
    EXPECT_TRUE(png.pixels == raw(o.yaw, o.pitch, o.first));
  }
}

TEST_F(shot, FirstFrameDiffersOnlyInItsBackground) {
  std::vector<uint8_t> first = raw(40, 20, true);
  std::vector<uint8_t> later = raw(40, 20);
  ASSERT_EQ(first.size(), size_t(PIXELS));
  ASSERT_EQ(later.size(), size_t(PIXELS));
  EXPECT_EQ(first[0], 255);
  EXPECT_EQ(later[0], 0);
  int cube = 0;
  for (int i = 0; i < PIXELS; ++i) {
    // A pixel that is the same in both frames counts as cube; one that differs must be background,
    // 255 in the first frame and 0 in the later one. The limit of 127 keeps cube colours apart
    // from the first frame's 255.
    if (first[i] == later[i]) {
      EXPECT_LE(later[i], 127) << "pixel " << i;
      ++cube;
    } else {
      ASSERT_EQ(first[i], 255) << "pixel " << i;
      ASSERT_EQ(later[i], 0) << "pixel " << i;
    }
  }
  EXPECT_GT(cube, 1000);  // the cube is there
}

TEST_F(shot, ScaleAndAspectEnlargeByNearestNeighbour) {
  std::vector<uint8_t> source = raw(90, 30);
  struct layout {
    int scale;
    bool aspect;
    png_uint_32 width, height;
  };
  // The aspect option turns 200 rows into 240, a factor of 1.2, and leaves the width alone: 3 *
  // 240 = 720 rows at scale 3. Scale 16 is the largest accepted; 17 is among the bad arguments
  // below.
  for (layout l : {layout{1, false, 320, 200}, layout{3, false, 960, 600},
                   layout{1, true, 320, 240}, layout{3, true, 960, 720},
                   layout{16, false, 5120, 3200}}) {
    SCOPED_TRACE(::testing::Message()
                 << "scale " << l.scale << (l.aspect ? " aspect" : ""));
    fs::path file = dir / "big.png";
    std::vector<std::string> args{"90", "30",      "-o",
                                  file, "--scale", std::to_string(l.scale)};
    if (l.aspect) args.push_back("--aspect");
    run_result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    decoded_png png = read_png(file);
    ASSERT_EQ(png.width, l.width);
    ASSERT_EQ(png.height, l.height);
    expect_shown_palette(png.palette);
    // At scale 1 with aspect, output rows 2 and 3 give 5 * 200 / 480 = 2 and 7 * 200 / 480 = 2, so
    // source row 2 is shown twice; one row in each six repeats this way. Differences are counted,
    // as a wrong row would otherwise print thousands of failures.
    int mismatches = 0;
    for (png_uint_32 y = 0; y < png.height; ++y) {
      // With --aspect, the source row under the output row's centre.
      int source_row = l.aspect ? (2 * int(y) + 1) * 200 / (480 * l.scale)
                                : int(y) / l.scale;
      for (png_uint_32 x = 0; x < png.width; ++x)
        mismatches += png.pixels[y * png.width + x] !=
                      source[source_row * WIDTH + int(x) / l.scale];
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// An icon pixel is the rounded mean index of 16x16 points over its square
// of the 4:3 picture's middle 240x240, worked out here in 4:3 units: the
// point's column c and row r of 240 are source column 40 + c, source row
// r * 200 / 240.
TEST_F(shot, IconsAreTheMeanOfTheMiddleSquare) {
  std::vector<uint8_t> source = raw(32, 216);
  // 16 and 512 are the smallest and largest sizes accepted. At 512 an icon pixel is narrower than
  // a source pixel, so several neighbours can fall on the same one.
  for (int side : {16, 48, 256, 512}) {
    SCOPED_TRACE(::testing::Message() << "icon " << side);
    fs::path file = dir / "icon.png";
    run_result r =
        run({"32", "216", "-o", file, "--icon", std::to_string(side)});
    ASSERT_EQ(r.status, 0) << r.err;
    decoded_png png = read_png(file);
    ASSERT_EQ(png.width, png_uint_32(side));
    ASSERT_EQ(png.height, png_uint_32(side));
    expect_shown_palette(png.palette);
    int mismatches = 0;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        int sum = 0;
        // For side 16 and x = 0 the points run from 1 * 240 / 512 = 0 to 31 * 240 / 512 = 14,
        // which are source columns 40 to 54. Each point takes the one pixel it falls in, without
        // blending between neighbours.
        for (int i = 0; i < 16; ++i) {
          for (int j = 0; j < 16; ++j) {
            // The point's centre, in 4:3 units times 32 * side.
            int column_240 = (32 * x + 2 * j + 1) * 240 / (32 * side);
            int row = (32 * y + 2 * i + 1) * 200 / (32 * side);
            sum += source[row * WIDTH + 40 + column_240];
          }
        }
        // Adding half of the 256 points before dividing rounds to nearest: a sum of 383 gives 511
        // / 256 = 1, and 384 gives 2.
        mismatches += png.pixels[y * side + x] != (sum + 128) / 256;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST_F(shot, BadArgumentsGiveUsageAndStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"0"},
      {"0", "0"},
      {"0", "0", "0", "--raw"},
      {"256", "0", "--raw"},
      {"0", "-1", "--raw"},
      {"1x", "0", "--raw"},
      {"", "0", "--raw"},
      {"0", "0", "--raw", "-o", "x.png"},
      {"0", "0", "-o"},
      {"0", "0", "-o", ""},
      {"0", "0", "-o", "x.png", "-o", "y.png"},
      {"0", "0", "-o", "x.png", "--scale", "0"},
      {"0", "0", "-o", "x.png", "--scale", "17"},
      {"0", "0", "-o", "x.png", "--scale"},
      {"0", "0", "--raw", "--scale", "2"},
      {"0", "0", "--raw", "--aspect"},
      {"0", "0", "--raw", "--icon", "16"},
      {"0", "0", "-o", "x.png", "--icon", "15"},
      {"0", "0", "-o", "x.png", "--icon", "513"},
      {"0", "0", "-o", "x.png", "--icon", "16", "--scale", "2"},
      {"0", "0", "-o", "x.png", "--icon", "16", "--aspect"},
      {"--sweep", "--icon", "16"},
      {"--script", "s", "-o", "d", "--icon", "16"},
      {"0", "0", "--gif", "x.gif"},
      {"0", "0", "--raw", "--jobs", "2"},
      {"0", "0", "--raw", "--bogus"},
      {"--sweep", "0", "0"},
      {"--sweep", "--first"},
      {"--sweep", "--jobs", "0"},
      {"--sweep", "--script", "s"},
      {"--script"},
      {"--script", "s"},
      {"--script", "s", "-o", "d", "--gif", "g.gif"},
      {"--script", "s", "--gif", "g.gif", "--first"},
      {"--script", "s", "0", "0", "-o", "d"},
      {"--script", "s", "-o", "-"},
      {"--help", "0"},
      {"--version", "0"},
      {"--help", "--version"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string line;
    for (const std::string& a : args) line += "[" + a + "] ";
    SCOPED_TRACE(line);
    run_result r = run(args);
    EXPECT_EQ(r.status, 2);
    // Misuse puts the usage text on standard error and leaves standard output empty, so a pipe
    // reading a picture gets no text. Asking for --help, checked below, prints it on standard
    // output with status 0.
    EXPECT_NE(r.err.find("usage: zcube-shot"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(entries(), std::vector<std::string>{});

  run_result help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: zcube-shot"), std::string::npos);
  EXPECT_NE(help.out.find("--aspect"), std::string::npos);

  run_result version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  // The literals are joined at compile time, so ZCUBE_VERSION has to be defined as a quoted
  // string.
  EXPECT_EQ(version.out, "zcube-shot " ZCUBE_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

TEST_F(shot, UnwritableFileNamesItsReasonAndLeavesNothing) {
  fs::create_directory(dir / "taken.png");  // a folder where the file goes
  fs::create_directory(dir / "taken.gif");
  std::ofstream(dir / "moves") << "10 10 0\n";
  struct unwritable {
    std::vector<std::string> args;
    std::string name;
    int error;
  };
  const std::string missing = dir / "missing" / "x.png";
  const std::string taken = dir / "taken.png";
  const std::string taken_gif = dir / "taken.gif";
  const std::string not_a_folder = dir / "moves";
  for (const unwritable& u : {
           unwritable{{"0", "0", "-o", missing}, missing, ENOENT},
           unwritable{{"0", "0", "-o", taken}, taken, EISDIR},
           unwritable{{"--script", dir / "moves", "--gif", taken_gif},
                      taken_gif,
                      EISDIR},
           unwritable{{"--script", dir / "moves", "-o", not_a_folder},
                      not_a_folder,
                      ENOTDIR},
       }) {
    SCOPED_TRACE(u.name);
    run_result r = run(u.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(u.name + ": " + std::strerror(u.error)),
              std::string::npos)
        << r.err;
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"moves", "taken.gif", "taken.png"}));
    EXPECT_TRUE(fs::is_empty(dir / "taken.png"));
  }

  // Standard output that cannot take the frame.
  if (!is_device("/dev/full")) GTEST_SKIP() << "no /dev/full device here";
  run_result full = run({"0", "0", "--raw"}, "/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(
      full.err.find(std::string("standard output: ") + std::strerror(ENOSPC)),
      std::string::npos)
      << full.err;
}

// Mouse states and the frames they must give: a frame per poll after the
// first, which is always yaw = pitch = 0 over the start fill.
const char MOUSE_SCRIPT[] =
    "# a short turn\n"
    "8 3 0\n"
    "\n"
    "  301 250 0   # odd and out of range: the driver clamps to 300 199\n"
    "600 40 0\n"
    "\t1000 7 0\n";
struct expected_frame {
  int yaw, pitch;
  bool first;
};
// Four polls give five frames, the first coming before any poll. Yaw is the driver's x modulo 256:
// 301 becomes 300 and then 44, 600 becomes 88, and 1000 is clamped to 638 and becomes 126.
const expected_frame SCRIPT_FRAMES[] = {{0, 0, true},
                                        {8, 3, false},
                                        {300 % 256, 199, false},
                                        {600 % 256, 40, false},
                                        {638 % 256, 7, false}};

TEST_F(shot, ScriptWritesEveryShownFrameAsPngs) {
  std::ofstream(dir / "turn.script") << MOUSE_SCRIPT;
  run_result r = run({"--script", dir / "turn.script", "-o", dir / "frames"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "frames"))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"frame-0000.png", "frame-0001.png",
                                             "frame-0002.png", "frame-0003.png",
                                             "frame-0004.png"}));
  // Bounded by both lengths, because the EXPECT above lets the test go on with a wrong number of
  // files.
  for (size_t i = 0; i < names.size() && i < std::size(SCRIPT_FRAMES); ++i) {
    SCOPED_TRACE(names[i]);
    const expected_frame& want = SCRIPT_FRAMES[i];
    decoded_png png = read_png(dir / "frames" / names[i]);
    EXPECT_EQ(png.width, png_uint_32(WIDTH));
    EXPECT_EQ(png.height, png_uint_32(HEIGHT));
    expect_shown_palette(png.palette);
    EXPECT_TRUE(png.pixels == raw(want.yaw, want.pitch, want.first));
  }
}

TEST_F(shot, ScriptWritesOneLoopingGif) {
  std::ofstream(dir / "turn.script") << MOUSE_SCRIPT;
  run_result r = run({"--script", dir / "turn.script", "--gif", dir / "a.gif"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(entries(), (std::vector<std::string>{"a.gif", "turn.script"}));
  decoded_gif gif = read_gif(dir / "a.gif");
  expect_shown_palette(gif.global_palette);
  EXPECT_TRUE(gif.loops);
  ASSERT_EQ(gif.frames.size(), std::size(SCRIPT_FRAMES));
  // Each frame must carry its own delay of 2, that is 20 ms; the list has to match in length as
  // well as in values.
  EXPECT_EQ(gif.delays_cs, std::vector<int>(std::size(SCRIPT_FRAMES), 2));
  for (size_t i = 0; i < gif.frames.size(); ++i) {
    SCOPED_TRACE(i);
    const expected_frame& want = SCRIPT_FRAMES[i];
    EXPECT_TRUE(gif.frames[i] == raw(want.yaw, want.pitch, want.first));
  }
}

// The program reads only the low byte of the button state: 256..65280 are
// no button, mid-script or at its end, where the closing click still comes.
// A run that ran away would meet the time bound.
TEST_F(shot, ScriptEndsAtTheFirstButtonAndAfterItsLastPoll) {
  struct scripted {
    const char* text;
    size_t frames;
  };
  // The count is the start frame plus one for each poll before the button. In the first script the
  // poll with button 4 ends the run, so 10 10 adds the second frame and 20 20 adds none. 257 has
  // the low byte 1 and ends the run, while 512 has the low byte 0 and does not.
  for (scripted s : {scripted{"10 10 0\n20 20 4\n30 30 0\n", 2},
                     scripted{"# nothing\n\n", 1}, scripted{"5 5 1\n", 1},
                     scripted{"10 10 256\n", 2}, scripted{"10 10 65280\n", 2},
                     scripted{"10 10 512\n20 20 0\n", 3},
                     scripted{"10 10 0\n20 20 257\n30 30 0\n", 2}}) {
    SCOPED_TRACE(s.text);
    std::ofstream(dir / "s.script") << s.text;
    run_result r = run({"--script", dir / "s.script", "--gif", dir / "s.gif"},
                       "", "timeout -s KILL 10 ");
    ASSERT_EQ(r.status, 0) << r.err;
    decoded_gif gif = read_gif(dir / "s.gif");
    ASSERT_EQ(gif.frames.size(), s.frames);
    EXPECT_TRUE(gif.frames[0] == raw(0, 0, true));
    if (s.frames > 1) {
      EXPECT_TRUE(gif.frames[1] == raw(10, 10));
    }
  }
}

TEST_F(shot, BadScriptSaysWhere) {
  struct bad {
    std::string text;
    std::string where;
  };
  using namespace std::string_literals;
  for (const bad& b :
       {bad{"1 2 0\n1 2\n", ":2: "}, bad{"1 2 3 4\n", ":1: "},
        bad{"\n# c\n1 x 0\n", ":3: "}, bad{"1 2 65536\n", ":1: "},
        bad{"-1 2 0\n", ":1: "}, bad{"0 0 0\n1\0junk 2 0\n"s, ":2: "},
        bad{"1 2 0\0\n"s, ":1: "}, bad{"1 2 \0 0\n"s, ":1: "}}) {
    SCOPED_TRACE(b.text);
    std::ofstream(dir / "bad.script") << b.text;
    run_result r =
        run({"--script", dir / "bad.script", "--gif", dir / "b.gif"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::string(dir / "bad.script") + b.where),
              std::string::npos)
        << r.err;
    // A script found bad partway must leave no GIF behind, not even one with the frames before the
    // error.
    EXPECT_FALSE(fs::exists(dir / "b.gif"));
  }
  const std::string missing = dir / "missing.script";
  run_result r = run({"--script", missing, "--gif", dir / "b.gif"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(missing + ": " + std::strerror(ENOENT)),
            std::string::npos)
      << r.err;
}

// A script of `polls` states that turn the cube without a button.
void write_turn(const fs::path& path, int polls) {
  // x advances by 14 within 0 to 639 and y by 3 within 0 to 199. x is therefore even and at most
  // 638, so the driver has nothing to clamp or round, and a test can work out a frame's
  // orientation from its poll number.
  std::ofstream out(path);
  for (int i = 0; i < polls; ++i)
    out << (i * 14) % 640 << ' ' << (i * 3) % 200 << " 0\n";
}

// Everything under `root`: each path with its kind, and for a file its
// permissions and contents.
void take_snapshot(const fs::path& root, const fs::path& folder,
                   std::map<std::string, std::string>& items) {
  // root stays the same through the recursion so that names are relative to it, while folder moves
  // down.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().lexically_relative(root);
    // symlink_status looks at the link itself. Following links would hide one that was replaced by
    // a file, and could not resolve the two that point at each other.
    fs::file_status status = fs::symlink_status(entry.path());
    if (fs::is_symlink(status)) {
      items[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_regular_file(status)) {
      items[name] = "file " + std::to_string(int(status.permissions())) + " " +
                    read_file(entry.path());
    } else if (fs::is_directory(status)) {
      items[name] = "folder";
      take_snapshot(root, entry.path(), items);
    } else {
      items[name] = "other";
    }
  }
}

// Two snapshots compare equal only if names, kinds, link targets, permissions and file contents
// all agree. Owners and times are not included.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> items;
  take_snapshot(root, root, items);
  return items;
}

std::string snapshot_names(const std::map<std::string, std::string>& items) {
  std::string names;
  // Names only, to keep failure messages short; a snapshot may hold whole pictures.
  for (const auto& [name, what] : items) names += name + " ";
  return names;
}

// The user's own files and frames of an earlier run in a frame folder.
void fill_frame_folder(const fs::path& folder) {
  // A name of the right pattern that is a folder must survive a run. So must the names below that
  // miss the pattern: a single digit, or an extra ending.
  fs::create_directories(folder / "frame-0020.png");  // a folder, not ours
  for (int i = 0; i < 10; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", i);
    std::ofstream(folder / name) << "earlier run";
  }
  std::ofstream(folder / "frame-00000.png") << "earlier, longer run";
  std::ofstream(folder / "frame-1.png") << "the user's";
  std::ofstream(folder / "frame-0003.png.bak") << "the user's";
  std::ofstream(folder / "notes.txt") << "the user's";
}

// Where the paths lead: the target of a link, a FIFO's reader, standard
// output as a pipe or a file.
TEST_F(shot, OutputGoesWhereItsPathLeads) {
  fs::path reference = dir / "reference.png";
  ASSERT_EQ(run({"7", "9", "-o", reference}).status, 0);
  const std::string png = read_file(reference);
  std::ofstream(dir / "s.script") << "8 3 0\n600 40 0\n";
  ASSERT_EQ(
      run({"--script", dir / "s.script", "--gif", dir / "ref.gif"}).status, 0);
  const std::string gif = read_file(dir / "ref.gif");

  std::ofstream(dir / "target.png") << "old";
  fs::permissions(dir / "target.png", fs::perms(0640));
  fs::create_symlink("target.png", dir / "link.png");
  fs::create_symlink(dir / "link.png", dir / "link-to-link.png");
  fs::create_symlink("made.png", dir / "dangling.png");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0) << std::strerror(errno);
  // Standard output through a link to its descriptor's name, which no
  // file system lets a run replace: nothing in /dev is ever written.
  fs::create_symlink("/proc/self/fd/1", dir / "stdout");

  struct written {
    std::string command;  // `$shot` stands for zcube-shot
    std::string file;     // where the bytes end up
    const std::string& bytes;
  };
  const std::string shot = shot_command({});
  const std::string script = "--script " + quoted(dir / "s.script");
  auto in_dir = [&](const char* name) { return quoted(dir / name); };
  for (const written& w : {
           written{shot + " 7 9 -o " + in_dir("link.png"), "target.png", png},
           written{shot + " 7 9 -o " + in_dir("link-to-link.png"), "target.png",
                   png},
           written{shot + " 7 9 -o " + in_dir("dangling.png"), "made.png", png},
           written{"timeout -s KILL 30 cat " + in_dir("fifo") + " > " +
                       in_dir("from-fifo") + " & " + shot + " 7 9 -o " +
                       in_dir("fifo") + "; wait",
                   "from-fifo", png},
           written{shot + " 7 9 -o " + in_dir("stdout") + " | cat > " +
                       in_dir("piped.png"),
                   "piped.png", png},
           written{shot + " 7 9 -o " + in_dir("stdout") + " > " +
                       in_dir("stdout.png"),
                   "stdout.png", png},
           written{"cd " + quoted(dir) + " && " + shot +
                       " 7 9 -o - | cat > dash.png",
                   "dash.png", png},
           written{"cd " + quoted(dir) + " && " + shot + " " + script +
                       " --gif - | cat > piped.gif",
                   "piped.gif", gif},
       }) {
    SCOPED_TRACE(w.command);
    run_result r = shell(w.command + " 2>&1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(read_file(dir / w.file) == w.bytes);
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  EXPECT_TRUE(fs::is_symlink(dir / "link-to-link.png"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.png"));
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  EXPECT_TRUE(fs::is_symlink(dir / "stdout"));
  // The replaced file keeps its permissions.
  EXPECT_EQ(fs::status(dir / "target.png").permissions(), fs::perms(0640));
  EXPECT_EQ(entries(), (std::vector<std::string>{
                           "dangling.png", "dash.png", "fifo", "from-fifo",
                           "link-to-link.png", "link.png", "made.png",
                           "piped.gif", "piped.png", "ref.gif", "reference.png",
                           "s.script", "stdout", "stdout.png", "target.png"}));
}

// An output that is refused or fails says why, with status 1, and leaves
// every file as it was: no temporary, no partial frames, the old contents.
TEST_F(shot, RefusedOrFailedOutputChangesNothing) {
  write_turn(dir / "turn.script", 200);
  std::ofstream(dir / "ro.png") << "old";
  fs::permissions(dir / "ro.png", fs::perms(0444));
  std::ofstream(dir / "ro.gif") << "old";
  fs::permissions(dir / "ro.gif", fs::perms(0444));
  fs::create_symlink("ro.gif", dir / "ro-link.gif");
  fs::create_directory(dir / "ro-folder");
  std::ofstream(dir / "ro-folder" / "frame-0000.png") << "old";
  fs::permissions(dir / "ro-folder", fs::perms(0555));
  fs::create_symlink("loop-b.png", dir / "loop-a.png");
  fs::create_symlink("loop-a.png", dir / "loop-b.png");
  std::ofstream(dir / "a.gif") << "old";
  fill_frame_folder(dir / "frames");
  // The device through a link: a build that replaced devices would replace
  // the link, not the system's file.
  fs::create_symlink("/dev/full", dir / "full");

  // Permissions bind only other users than root: as root, the refusals run
  // as nobody, which needs the folder open to all.
  std::string as_user;
  bool user_runs = true;
  if (geteuid() == 0) {
    as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    fs::permissions(dir, fs::perms::all);
    user_runs = std::system((as_user + "test -x " + quoted(ZCUBE_SHOT) + " 2>" +
                             quoted(quiet))
                                .c_str()) == 0;
  }
  // A write past the file size limit fails when its signal is ignored.
  const std::string small_files = "trap '' XFSZ; ulimit -f 1; ";
  // The least address space, in steps of 4 MB, in which a frame is drawn:
  // too little for one enlarged 16 times (16 MB). The sanitizers need far
  // more address space than any such limit allows.
  std::string small_memory;
  for (int kb = 8192; !ZCUBE_SANITIZED && kb <= 65536; kb += 4096) {
    std::string limit = "ulimit -v " + std::to_string(kb) + "; ";
    if (run({"0", "0", "--raw"}, "", limit).status == 0) {
      small_memory = limit;
      break;
    }
  }
  std::ofstream(dir / "big.png") << "old";

  struct refused {
    std::vector<std::string> args;
    std::string before;  // a shell prefix
    std::string message;
  };
  const std::string script = dir / "turn.script";
  const std::string d = dir.string() + "/";
  std::vector<refused> cases = {
      {{"0", "0", "-o", d + "loop-a.png"},
       "",
       "cannot write " + d + "loop-a.png: Too many levels of symbolic links"},
      {{"--script", script, "--gif", d + "a.gif"},
       small_files,
       "cannot write " + d + "a.gif: File too large"},
      {{"--script", script, "-o", d + "frames"},
       small_files,
       "cannot write " + d + "frames/frame-0000.png: File too large"},
      {{"--script", script, "-o", d + "new-frames"},
       small_files,
       "cannot write " + d + "new-frames/frame-0000.png: File too large"},
  };
  if (is_device("/dev/full")) {
    for (const char* mode : {"-o", "--gif"})
      cases.push_back({{"--script", script, mode, d + "full"},
                       "",
                       "cannot write " + d + "full: No space left on device"});
    cases[cases.size() - 2].args = {"0", "0", "-o", d + "full"};
  }
  if (!small_memory.empty()) {
    cases.push_back({{"0", "0", "-o", d + "big.png", "--scale", "16"},
                     small_memory,
                     "cannot write " + d + "big.png: Cannot allocate memory"});
  }
  if (user_runs) {
    cases.push_back({{"0", "0", "-o", d + "ro.png"},
                     as_user,
                     "cannot write " + d + "ro.png: Permission denied"});
    cases.push_back({{"--script", script, "--gif", d + "ro-link.gif"},
                     as_user,
                     "cannot write " + d + "ro-link.gif: Permission denied"});
    cases.push_back({{"--script", script, "-o", d + "ro-folder"},
                     as_user,
                     "cannot write " + d + "ro-folder: Permission denied"});
  }
  const std::map<std::string, std::string> before = snapshot(dir);
  for (const refused& c : cases) {
    SCOPED_TRACE(c.before + c.args.back());
    run_result r = run(c.args, "", c.before);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zcube-shot: " + c.message + "\n");
    std::map<std::string, std::string> after = snapshot(dir);
    EXPECT_TRUE(after == before) << snapshot_names(after);
  }
  fs::permissions(dir / "ro-folder", fs::perms::owner_all);
  if (!ZCUBE_SANITIZED && small_memory.empty())
    ADD_FAILURE() << "no address space limit lets zcube-shot draw a frame";
  if (!user_runs) GTEST_SKIP() << "cannot run zcube-shot as another user";
}

// The run's frames replace an earlier run's, whatever their width, and
// nothing else; their numbers are as wide as the run needs.
TEST_F(shot, FramesReplaceAnEarlierRunsAndOnlyThose) {
  const fs::path frames = dir / "frames";
  fill_frame_folder(frames);
  std::ofstream(dir / "s.script") << "8 3 0\n300 199 0\n600 40 0\n";
  run_result r = run({"--script", dir / "s.script", "-o", frames});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(frames))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // Three polls give four frames, 0000 to 0003. The earlier 0004 to 0009 and the five-digit 00000
  // are gone, while the folder frame-0020.png and the names outside the pattern remain.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "frame-0000.png", "frame-0001.png", "frame-0002.png",
                       "frame-0003.png", "frame-0003.png.bak", "frame-0020.png",
                       "frame-1.png", "notes.txt"}));
  EXPECT_TRUE(read_png(frames / "frame-0003.png").pixels == raw(600 % 256, 40));
  EXPECT_EQ(read_file(frames / "notes.txt"), "the user's");

  // 10,001 frames: five digits, in the order shown.
  write_turn(dir / "long.script", 10000);
  r = run({"--script", dir / "long.script", "-o", frames});
  ASSERT_EQ(r.status, 0) << r.err;
  names.clear();
  // The regular-file condition leaves out the folder frame-0020.png, which is still there.
  for (const auto& entry : fs::directory_iterator(frames))
    if (entry.path().extension() == ".png" && entry.is_regular_file())
      names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // 10,001 frames and the user's file. In byte order '.' comes before '0', so frame-1.png sorts
  // just ahead of frame-10000.png.
  ASSERT_EQ(names.size(), 10002u);  // with the user's frame-1.png
  EXPECT_EQ(names[0], "frame-00000.png");
  EXPECT_EQ(names[9999], "frame-09999.png");
  EXPECT_EQ(names[10000], "frame-1.png");
  EXPECT_EQ(names[10001], "frame-10000.png");
  // Frame n shows poll n - 1, as frame 0 precedes the polls. Frame 9999 is poll 9998: 139972 % 640
  // = 452, yaw 452 - 256 = 196, and pitch 29994 % 200 = 194.
  EXPECT_TRUE(read_png(frames / "frame-09999.png").pixels ==
              raw((9998 * 14) % 640 % 256, (9998 * 3) % 200));
  EXPECT_TRUE(read_png(frames / "frame-10000.png").pixels ==
              raw((9999 * 14) % 640 % 256, (9999 * 3) % 200));
}

// A disk that fills up mid-run, on a small file system of the test's own
// (a tmpfs in a mount namespace, where the system allows one).
TEST_F(shot, FullDiskLeavesEverythingAsItWas) {
  fs::create_directory(dir / "full");
  write_turn(dir / "turn.script", 200);
  const std::string full = quoted(dir / "full");
  const std::string shot = shot_command({"--script", dir / "turn.script"});
  // Inside the namespace: set up, run each output, show what is left.
  const std::string inside =
      "mount -t tmpfs -o size=128k zcube-full " + full + " 2>" + quoted(quiet) +
      " || exit 99\n"
      "cd " +
      full +
      " && mkdir frames && echo earlier > frames/frame-0000.png"
      " && echo mine > frames/notes.txt && echo earlier > a.gif || exit 98\n"
      "for out in '-o frames' '-o new-frames' '--gif a.gif' '--gif b.gif'; do\n"
      "  (" +
      shot +
      " $out 2>&1; echo status $?) |\n"
      "    sed 's/frame-[0-9]*[.]png/frame-N.png/'\n"
      "done\n"
      "ls -A . frames; cat a.gif frames/frame-0000.png frames/notes.txt\n";
  const std::string unshare = geteuid() == 0
                                  ? "unshare --mount "
                                  : "unshare --user --map-root-user --mount ";
  run_result r =
      shell(unshare + "sh -c " + quoted(inside) + " 2>" + quoted(quiet));
  if (r.status == 99 || r.status == 127 || r.status == 1)
    GTEST_SKIP() << "no tmpfs of the test's own here";
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string d = dir.string() + "/full/";
  const std::string no_space = ": No space left on device\n";
  EXPECT_EQ(r.out,
            "zcube-shot: cannot write frames/frame-N.png" + no_space +
                "status 1\n"
                "zcube-shot: cannot write new-frames/frame-N.png" +
                no_space +
                "status 1\n"
                "zcube-shot: cannot write a.gif" +
                no_space + "status 1\n" + "zcube-shot: cannot write b.gif" +
                no_space + "status 1\n" +
                ".:\na.gif\nframes\n\nframes:\nframe-0000.png\nnotes.txt\n"
                "earlier\nearlier\nmine\n");
}

// A fatal signal mid-run removes the temporary file or folder and then ends
// the process as it would have; what was there before stays as it was.
TEST_F(shot, FatalSignalMidRunLeavesNoTemporary) {
  write_turn(dir / "long.script", 20000);
  std::ofstream(dir / "a.gif") << "earlier";
  fill_frame_folder(dir / "frames");
  struct killed {
    int signal;
    std::vector<std::string> output;
    // A name that starts with this shows the run is writing: beside the
    // output, or inside an existing folder; "#" for a file the run has open
    // in `dir` without a name.
    fs::path temporary;
  };
  const std::string d = dir.string() + "/";
  for (const killed& k : {
           killed{SIGTERM, {"--gif", d + "a.gif"}, "#"},
           killed{SIGINT, {"--gif", d + "new.gif"}, "#"},
           killed{SIGHUP, {"-o", d + "frames"}, dir / "frames" / ".zcube-"},
           killed{SIGTERM, {"-o", d + "new-frames"}, dir / ".zcube-shot."},
           killed{SIGXFSZ, {"--gif", d + "a.gif"}, ""},
           killed{SIGXFSZ, {"-o", d + "new-frames"}, ""},
       }) {
    SCOPED_TRACE(std::string(strsignal(k.signal)) + " " + k.output.back());
    const std::map<std::string, std::string> before = snapshot(dir);
    std::vector<std::string> words = {ZCUBE_SHOT, "--script",
                                      dir / "long.script"};
    words.insert(words.end(), k.output.begin(), k.output.end());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The signals as a fresh process finds them, whatever ran the test.
      for (int number : {SIGTERM, SIGINT, SIGHUP, SIGXFSZ})
        signal(number, SIG_DFL);
      if (k.signal == SIGXFSZ) {
        rlimit small{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &small);
      }
      int discarded = open(quiet.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
      dup2(discarded, 1);
      dup2(discarded, 2);
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    bool sent = k.temporary.empty();
    // Bounded waits: for the temporary to appear, and for the end.
    for (int waited_ms = 0; waited_ms < 120000; ++waited_ms) {
      if (!sent && k.temporary == "#") {
        // An unnamed file shows as "DIR/#INODE (deleted)" among its files.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(
                 "/proc/" + std::to_string(child) + "/fd", error)) {
          std::string open = fs::read_symlink(entry.path(), error);
          if (open.rfind(d + "#", 0) == 0) {
            kill(child, k.signal);
            sent = true;
            break;
          }
        }
      } else if (!sent) {
        for (const auto& entry :
             fs::directory_iterator(k.temporary.parent_path()))
          if (entry.path().string().rfind(k.temporary.string(), 0) == 0) {
            kill(child, k.signal);
            sent = true;
            break;
          }
      }
      if (waitpid(child, &status, WNOHANG) == child) break;
      usleep(1000);
    }
    if (kill(child, 0) == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "still running";
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), k.signal);
    std::map<std::string, std::string> after = snapshot(dir);
    EXPECT_TRUE(after == before) << snapshot_names(after);
  }
}

// Misuse a careful user tried, one case each: the shell words run in a
// folder of the case's own, with $SHOT the program, $AS_USER a prefix that
// runs it as a user bound by permissions (nobody, when the test is root)
// and $LIMIT a prefix that bounds its address space to 64 MB (none under
// the sanitizers, which need far more). Each setup starts with `five`, a
// script of four states. `check` shows what the files hold afterwards.
// A frame counts as shown at the retrace after it, so while the program
// waits for its third state, two frames are out.
struct misuse {
  const char* name;
  const char* setup;
  const char* command;
  int status;           // the command's, 128 + N for signal N
  std::string message;  // all that it writes to stderr
  const char* check;
  const char* files;  // what `check` prints
  // Set where the setup gives a file away to another user or needs a file that is not the running
  // user's own.
  bool root_only = false;
};

TEST_F(shot, MisuseFailsCleanlyOrDoesTheRightThing) {
  const bool root = geteuid() == 0;
  const misuse cases[] = {
      {"a failed run into a folder leaves it as it was",
       "$SHOT --script five -o d; rm d/frame-0003.png; mkdir d/frame-0003.png;"
       " touch -d 2000-01-01 d/*; stat -c '%n %i %Y' d/* > before",
       "$SHOT --script five -o d", 1,
       "zcube-shot: cannot write d/frame-0003.png: Is a directory\n",
       "stat -c '%n %i %Y' d/* | cmp -s before - && echo unchanged; ls -A d",
       "unchanged\nframe-0000.png\nframe-0001.png\nframe-0002.png\n"
       "frame-0003.png\nframe-0004.png\n"},
      {"open descriptors are written through, appending",
       "$SHOT 1 2 -o ref.png; echo earlier > log; stat -c %i log > inode",
       "$SHOT 1 2 -o /dev/stderr 2>>log &&"
       " ln -s /proc/self/fd/5 out && $SHOT 1 2 -o out 5>>log",
       0, "",
       "stat -c %i log | cmp -s inode - && echo same file; head -n 1 log;"
       " cat ref.png ref.png | cmp - <(tail -c +9 log) && echo two frames",
       "same file\nearlier\ntwo frames\n"},
      {"a line without an end is refused at once", "",
       "$LIMIT $SHOT --script /dev/zero --gif z.gif", 1,
       "zcube-shot: /dev/zero:1: line too long\n", "ls -A", ""},
      {"an endless script streams its frames in bounded memory", "",
       "yes '1 2 0' | $LIMIT $SHOT --script - --gif - | head -c 100000 > a.gif",
       128 + SIGPIPE, "", "head -c 6 a.gif; echo; wc -c < a.gif; ls -A",
       "GIF89a\n100000\na.gif\n"},
      {"frames from a pipe are written as they come, and it may end", "",
       "{ printf '1 2 0\\n3 4 0\\n'; sleep 1; ls .zcube-shot.* > seen;"
       " echo 5 6 0; } | $SHOT --script - -o f",
       0, "", "cat seen; ls f",
       "frame-0000.png\nframe-0001.png\n"
       "frame-0000.png\nframe-0001.png\nframe-0002.png\nframe-0003.png\n"},
      {"a replaced file keeps its owner and group",
       "$SHOT 1 2 -o ref.png; echo old > theirs.png;"
       " chown 65534:65534 theirs.png; chmod 640 theirs.png",
       "$SHOT 1 2 -o theirs.png", 0, "",
       "stat -c '%u:%g %a' theirs.png; cmp theirs.png ref.png && echo new",
       "65534:65534 640\nnew\n", true},
      {"a file whose folder takes no new file is written in place",
       "$SHOT 1 2 -o ref.png; mkdir locked; echo old > locked/w.png;"
       " chmod 666 locked/w.png; chmod 555 locked;"
       " stat -c %i locked/w.png > inode",
       "$AS_USER $SHOT 1 2 -o locked/w.png", 0, "",
       "stat -c %i locked/w.png | cmp -s inode - && echo same file;"
       " cmp locked/w.png ref.png && echo new; ls -A locked; chmod 755 locked",
       "same file\nnew\nw.png\n"},
      {"a file in a sticky folder not the user's is written in place",
       "$SHOT 1 2 -o ref.png; mkdir -m 1777 sticky; echo old > sticky/w.png;"
       " chmod 666 sticky/w.png",
       "$AS_USER $SHOT 1 2 -o sticky/w.png", 0, "",
       "cmp sticky/w.png ref.png && echo new; ls -A sticky", "new\nw.png\n",
       true},
      {"a later run removes the temporaries of killed runs, not live ones",
       "mkdir f; for out in '--gif a.gif' '-o f' '-o n'; do"
       " yes '1 2 0' | $SHOT --script - $out & sleep 0.5; kill -KILL $!;"
       " wait; done",
       "yes '1 2 0' | $SHOT --script - -o g & sleep 0.5;"
       " $SHOT --script /dev/null --gif a.gif &&"
       " $SHOT --script /dev/null -o f && $SHOT --script /dev/null -o n &&"
       " ls -A | grep -c zcube-shot > live; kill $!; wait",
       0, "", "cat live; ls -A . f",
       "1\n.:\na.gif\nf\nlive\nn\n\nf:\nframe-0000.png\n"},
      {"-o DIR/ makes the folder", "", "$SHOT --script five -o new/", 0, "",
       "ls new | wc -l", "5\n"},
      {"--script - is standard input", "",
       "printf '1 2 0\\n' | $SHOT --script - -o f", 0, "", "ls f",
       "frame-0000.png\nframe-0001.png\n"},
      {"leading zeros are numbers in range",
       "$SHOT 1 2 -o ref.png; echo '8 2 0' | $SHOT --script - -o ref",
       "$SHOT 0001 0002 -o zeros.png &&"
       " echo '0000008 0002 00000' | $SHOT --script - -o f",
       0, "", "cmp zeros.png ref.png && diff -r f ref && echo same", "same\n"},
      {"a file that takes no picture says why", "",
       "$SHOT 1 2 -o /proc/version", 1,
       root ? "zcube-shot: cannot write /proc/version: Input/output error\n"
            : "zcube-shot: cannot write /proc/version: Permission denied\n",
       "ls -A", ""},
      {"a closed pipe ends the run quietly", "",
       "$SHOT --sweep | head -n 1 | cut -d ' ' -f 1,2 > first", 128 + SIGPIPE,
       "", "cat first", "0 0\n"},
      {"a fatal signal removes the run's temporary, not what a link put in"
       " its place leads to",
       "mkdir victim out; for i in 0 1 2; do echo keep > "
       "victim/frame-000$i.png;"
       " done; mkfifo s",
       "$SHOT --script s -o out & exec 7>s;"
       " for i in 0 2 4 6; do echo \"$i 0 0\" >&7; done;"
       " until T=$(ls -A out | grep zcube-shot) &&"
       " [ -e out/$T/frame-0002.png ]; do sleep 0.01; done;"
       " mv out/$T out/x && ln -s ../victim out/$T; kill -TERM $!; wait $!",
       128 + SIGTERM, "", "ls victim",
       "frame-0000.png\nframe-0001.png\nframe-0002.png\n"},
      {"runs into one folder take turns: the last to start ends with its"
       " frames alone",
       "seq 0 2 40 | sed 's/$/ 100 0/' > a; seq 0 3 90 | sed 's/$/ 50 0/' > b;"
       " $SHOT --script a -o d && $SHOT --script b -o ref && mkfifo s",
       // The first run holds the folder, and waits for its last state.
       "$SHOT --script s -o d & A=$!; exec 7>s; sed '$d' a >&7;"
       " until ls -A d | grep -q zcube-shot; do sleep 0.01; done;"
       " $SHOT --script b -o d 2> b.err 7>&- & B=$!; sleep 1;"
       " tail -n 1 a >&7; exec 7>&-; wait $A && wait $B",
       0, "", "diff -r d ref && echo b alone", "b alone\n"},
      {"a link to a descriptor open only for reading is refused",
       "echo old > file; ln -s /proc/self/fd/1 out", "$SHOT 1 2 -o out 1<file",
       1, "zcube-shot: cannot write out: Bad file descriptor\n", "cat file",
       "old\n"},
      {"a non-blocking standard input is waited on", "",
       "{ echo 1 2 0; sleep 0.5; echo 3 4 0; } | python3 -c 'import os, sys;"
       " os.set_blocking(0, False); os.execv(sys.argv[1], sys.argv[1:])'"
       " $SHOT --script - -o f",
       0, "", "ls f | wc -l", "3\n"},
      {"a temporary no live run holds is removed, whatever its name says",
       "mkdir f; yes '1 2 0' | $SHOT --script - -o f &"
       " until ls -A f | grep -q zcube-shot; do sleep 0.01; done;"
       " kill -KILL $!; wait; mv f/.zcube-shot.* f/.zcube-shot.1.abcdef",
       "$SHOT --script five -o f", 0, "", "ls -A f",
       "frame-0000.png\nframe-0001.png\nframe-0002.png\nframe-0003.png\n"
       "frame-0004.png\n"},
      {"a line of 256 bytes and CR LF is not too long, one of 257 is",
       "printf '1 2 0 #%0249d\\r\\n' 0 > crlf; printf '1 2 0 #%0250d\\r\\n' 0 "
       "> long",
       "$SHOT --script crlf --gif c.gif && $SHOT --script long --gif l.gif", 1,
       "zcube-shot: long:1: line too long\n", "ls", "c.gif\ncrlf\nlong\n"},
      {"names of 255 bytes are made and replaced",
       "printf '%0251d' 0 | tr 0 x > n",
       "N=$(cat n); $SHOT 1 2 -o $N.png && $SHOT 1 2 -o $N.png &&"
       " $SHOT --script five --gif $N.gif && $SHOT --script five -o ${N}yyyy &&"
       " $SHOT --script five -o ${N}yyyy",
       0, "", "ls -A | wc -l; ls $(cat n)yyyy | wc -l", "4\n5\n"},
  };
  if (root) fs::permissions(dir, fs::perms::all);
  const std::string as_user =
      root ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  const std::string limit = ZCUBE_SANITIZED ? "" : "prlimit --as=67108864";
  int skipped = 0;
  for (const misuse& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.root_only && !root) {
      ++skipped;
      continue;
    }
    fs::path place = dir / std::to_string(&c - cases);
    fs::create_directory(place);
    if (root) fs::permissions(place, fs::perms::all);
    auto bash = [&](const std::string& words) {
      return "timeout -s KILL 60 bash -c " +
             quoted("set -o pipefail; export SHOT=" + quoted(ZCUBE_SHOT) +
                    " AS_USER=" + quoted(as_user) + " LIMIT=" + quoted(limit) +
                    "; cd " + quoted(place) + "; " + words);
    };
    const std::string five =
        "printf '1 2 0\\n3 4 0\\n5 6 0\\n7 8 0\\n' > five; ";
    if (std::system(
            (bash(five + c.setup) + " >" + quoted(quiet) + " 2>&1").c_str()) !=
        0) {
      ADD_FAILURE() << "the setup failed";
      continue;
    }
    int status =
        std::system((bash(c.command) + " 2> " + quoted(dir / "err")).c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status);
    EXPECT_EQ(read_file(dir / "err"), c.message);
    EXPECT_EQ(shell(bash(std::string("rm five; ") + c.check)).out, c.files);
  }
  if (skipped) GTEST_SKIP() << skipped << " cases run only as root";
}

// Races made certain with strace: a system call of the run delayed, or a
// signal sent at its Nth rename. Each case runs in bash in a folder of its
// own, with $SHOT the program, `AT SIGNAL COMMAND...` running the command
// with SIGNAL sent at its rename number $N, and $A, $B the scripts of two
// runs of 101 and 68 frames, whose frames are in `a` and `b`. What it
// prints is compared.
TEST_F(shot, RacesAndKillsLeaveOneWholeOutput) {
  if (std::system(("strace -f -qq -o " + quoted(quiet) + " true").c_str()) != 0)
    GTEST_SKIP() << "strace cannot trace here";
  struct raced {
    const char* name;
    const char* command;
    const char* printed;
  };
  const raced cases[] = {
      {"a new folder's temporary swapped for a link changes nothing it"
       " leads to",
       // The run is held in the system's call where it used to set the
       // temporary's mode by name, while the temporary is replaced.
       "echo secret > victim; chmod 600 victim; mkdir out; mkfifo s;"
       " strace -f -qq -o trace -e trace=chmod,fchmodat"
       " -e inject=chmod,fchmodat:delay_enter=1000000"
       " $SHOT --script s -o out/new 2> err & exec 7>s;"
       " until T=$(ls -A out | grep zcube-shot); do sleep 0.01; done;"
       " mv out/$T out/x && ln -s ../victim out/$T;"
       " echo '1 2 0' >&7; exec 7>&-; wait; stat -c %a victim; cat victim",
       "600\nsecret\n"},
      {"a run killed during its swap is put back before the next run's"
       " first line",
       "printf 'oops\\n' > bad; for N in 60 120 171; do"
       " $SHOT --script $A -o d; AT KILL $SHOT --script $B -o d;"
       " $SHOT --script bad -o d 2> err; diff -r d a > diff && echo $N as "
       "before;"
       " done",
       "60 as before\n120 as before\n171 as before\n"},
      {"a signal during the swap undoes it, or the run ends done",
       "for N in 120 171; do $SHOT --script $A -o d; AT TERM $SHOT --script $B"
       " -o d; status=$?; case $status in"
       " 143) diff -r d a > diff && echo $N ended by it, as before;;"
       " 0) diff -r d b > diff && echo $N done;; esac; done;"
       " $SHOT 1 2 -o p.png; $SHOT 3 4 -o q.png; cp p.png old.png;"
       " N=1 AT TERM $SHOT 3 4 -o p.png; status=$?;"
       " case $status in 143) cmp p.png old.png && echo file as before;;"
       " 0) cmp p.png q.png && echo file done;; esac",
       "120 ended by it, as before\n171 done\nfile done\n"},
  };
  for (const raced& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path place = dir / std::to_string(&c - cases);
    fs::create_directory(place);
    const std::string setup =
        "seq 0 2 198 | sed 's/$/ 100 0/' > $A; seq 0 3 199 | sed 's/$/ 50 0/'"
        " > $B; $SHOT --script $A -o a && $SHOT --script $B -o b || exit 1; ";
    const std::string at =
        "strace -f -qq -o trace -e trace=rename,renameat,renameat2"
        " -e inject=rename,renameat,renameat2:when=$N:signal=";
    run_result r = shell(
        "cd " + quoted(place) + " && timeout -s KILL 120 bash -c " +
        quoted("export SHOT=" + quoted(ZCUBE_SHOT) +
               // A sanitized build's leak check fails under strace.
               " A=a.script B=b.script"
               " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0;"
               " AT() { signal=$1; shift; " +
               at + "$signal \"$@\"; }; " + setup + c.command) +
        " 2> " + quoted(quiet));
    EXPECT_EQ(r.out, c.printed);
  }
}

// A file that is a mount point (a container's bind-mounted output) cannot
// be replaced, and is written in place, as the shell's '>' writes it.
TEST_F(shot, BindMountedFileIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  const std::string d = quoted(dir);
  ASSERT_EQ(run({"1", "2", "-o", dir / "ref.png"}).status, 0);
  if (std::system(("unshare --mount true 2> " + quoted(quiet)).c_str()) != 0)
    GTEST_SKIP() << "no mount namespace of the test's own here";
  const std::string inside = "mount --bind host.png out.png 2> " +
                             quoted(quiet) + " || exit 99; " +
                             quoted(ZCUBE_SHOT) + " 1 2 -o out.png";
  run_result r = shell("cd " + d +
                       " && echo old > host.png && echo old > out.png &&"
                       " unshare --mount sh -c " +
                       quoted(inside));
  if (r.status == 99) GTEST_SKIP() << "cannot bind-mount a file here";
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(read_file(dir / "host.png") == read_file(dir / "ref.png"));
  EXPECT_EQ(read_file(dir / "out.png"), "old\n");
}

// The sweep's first lines, some spot checks against single renders, and
// the hash over everything, pinned in pinned_sweep.txt so that any change
// to a pixel of any orientation shows.
TEST_F(shot, SweepHashesEveryOrientation) {
  run_result r = run({"--sweep"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // One line for each of the 256 * 256 orientations and a closing one that starts with "all".
  ASSERT_EQ(lines.size(), 65537u);
  for (int i = 0; i < 65536; ++i) {
    std::string prefix =
        std::to_string(i / 256) + " " + std::to_string(i % 256) + " ";
    ASSERT_EQ(lines[i].substr(0, prefix.size()), prefix);
    ASSERT_EQ(lines[i].size(), prefix.size() + 16) << lines[i];
  }
  for (auto [yaw, pitch] :
       {std::pair{0, 0}, std::pair{1, 0}, std::pair{28, 179},
        std::pair{131, 77}, std::pair{255, 255}}) {
    // raw leaves out --first here, so the sweep's hashes are those of later frames, with
    // background 0.
    std::vector<uint8_t> frame = raw(yaw, pitch);
    EXPECT_EQ(lines[yaw * 256 + pitch],
              std::to_string(yaw) + " " + std::to_string(pitch) + " " +
                  hex(fnv1a(frame.data(), frame.size())));
  }
  EXPECT_EQ(lines.back().substr(0, 4), "all ");

  // Three workers share the frames differently from one per CPU.
  run_result three = run({"--sweep", "--jobs", "3"});
  EXPECT_EQ(three.status, 0) << three.err;
  // The output may not depend on the number of workers, neither in its order nor in the closing
  // hash.
  EXPECT_TRUE(three.out == r.out);
  // getline dropped the newline, so it is put back; the pinned file holds the closing line and
  // nothing more.
  EXPECT_EQ(lines.back() + "\n", read_file(ZCUBE_PINNED_SWEEP));
}

}  // namespace
