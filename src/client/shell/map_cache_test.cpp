/*
 * Checks MapCache through its public calls and through the files it leaves on disk. The fixture
 * points the cache root at a folder of its own per test, and a second MapCache made for the same
 * server plays the part of a later session: its memory starts empty, so what it returns must come
 * from a file. Failures are provoked with real obstacles in the file system, and captured log
 * lines show how often the cache warns.
 */
#include "client/shell/map_cache.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "client/shell/log_capture_testing.hpp"
#include "codec/codec.hpp"

namespace fs = std::filesystem;
using client::install::SocketAddress;
using client::map_cache::MapCache;
using protocol::MapPackage;

namespace {

const SocketAddress kServer{"127.0.0.1", 7001};

// Ids differ just in their first byte, so map_id(1) and map_id(2) name two maps while equal
// arguments give equal ids.
game_core::ids::MapId map_id(std::uint8_t first) {
  game_core::ids::MapId id;
  id.bytes[0] = first;
  id.bytes[15] = 0x42;
  return id;
}

// Equal arguments give equal packages. The same id with another name stands for another revision
// of one map, because the tests rely on revision() changing with the name.
MapPackage package(std::uint8_t id, const std::string& name) {
  MapPackage p;
  p.map = game_core::map::Map::blank(3, 2);
  p.map.id = map_id(id);
  p.map.name = name;
  // The fifth of the 3 x 2 = 6 cells; the huge-count test searches the encoded bytes for this
  // picture number among the empty cells.
  p.map.ground[4] = 17;
  p.sheet.path = "zub/tiles.png";
  p.sheet.tile_size = 32;
  p.sheet.columns = 8;
  p.sheet.rows = 8;
  p.sheet.bands = 1;
  return p;
}

class MapCacheTest : public ::testing::Test {
 protected:
  // Only names the folder and doesn't create it, so a test can tell that opening a cache makes
  // nothing. The process id and the test name keep parallel runs apart.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("map-cache-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder left by an interrupted run is cleared first.
    fs::remove_all(dir_);
    env_.set("TALVERI_CACHE", dir_.c_str());
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path server_dir() const { return dir_ / "servers" / "127.0.0.1_7001"; }
  // The name depends on the id alone, so all revisions of a map share one file.
  fs::path file_of(const MapPackage& p) const { return server_dir() / (p.map.id.to_string() + ".map"); }
  void write_file(const fs::path& path, const codec::Bytes& bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before a cache reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  // Throws when the server folder doesn't exist, so call it only after a successful put.
  std::size_t files_in_server_dir() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(server_dir()), fs::directory_iterator()));
  }

  fs::path dir_;
  client::testing::ScopedEnv env_;
};

TEST(MapCacheFolders, NamesFromTheSocketAddress) {
  struct Case {
    SocketAddress address;
    const char* want;
  };
  // The brackets and colons of an IPv6 socket address each become one "_": [2001:db8::1]:443 gives
  // one for "[", one for the single colon, two for "::" and two for "]:".
  const Case cases[] = {
      {{"127.0.0.1", 7001}, "127.0.0.1_7001"},
      {{"::1", 7001}, "___1__7001"},
      {{"2001:db8:0:0:0:0:0:1", 443}, "_2001_db8__1__443"},  // canonical form first
      {{"10.0.0.2", 0}, "10.0.0.2_0"},
  };
  for (const auto& c : cases) EXPECT_EQ(client::map_cache::folder_name(c.address), c.want) << c.address.ip;
}

TEST(MapCacheFolders, RootFromTheOverrideOrTheDesktop) {
  client::testing::ScopedEnv env;
  env.set("TALVERI_CACHE", "/tmp/c");
  EXPECT_EQ(client::map_cache::server_folder(kServer), fs::path("/tmp/c/servers/127.0.0.1_7001"));
  env.set("TALVERI_CACHE", "");
  EXPECT_EQ(client::map_cache::cache_root(), fs::path(""));
  env.set("TALVERI_CACHE", nullptr);
  env.set("HOME", "/home/p");
#if !defined(__APPLE__)
  env.set("XDG_CACHE_HOME", "/xdg");
  EXPECT_EQ(client::map_cache::cache_root(), fs::path("/xdg/talveri"));
  // A relative XDG folder is ignored, so the root falls back to .cache under HOME.
  env.set("XDG_CACHE_HOME", "relative");
  EXPECT_EQ(client::map_cache::cache_root(), fs::path("/home/p/.cache/talveri"));
  env.set("XDG_CACHE_HOME", nullptr);
#endif
  // With the override, the XDG folder and HOME all gone, nothing is left to build a root from, and
  // the server folder has none either.
  env.set("HOME", nullptr);
  EXPECT_EQ(client::map_cache::cache_root(), std::nullopt);
  EXPECT_EQ(client::map_cache::server_folder(kServer), std::nullopt);
}

TEST_F(MapCacheTest, PutThenGetByRevisionInANewSession) {
  client::testing::LogCapture log;
  auto cache = MapCache::for_server(kServer);
  auto p = package(1, "Harbour");
  // Opening reads and creates nothing.
  EXPECT_FALSE(fs::exists(server_dir()));
  cache.put(p);
  EXPECT_TRUE(fs::exists(file_of(p)));
  EXPECT_EQ(files_in_server_dir(), 1u);  // no temporary file left behind
  EXPECT_TRUE(log.lines().empty());

  // This cache has nothing in memory, so the hit below proves the file was written and can be read
  // back.
  auto fresh = MapCache::for_server(kServer);
  EXPECT_EQ(fresh.get(p.map.id, p.revision()), p);
  EXPECT_EQ(fresh.maps.count(p.map.id), 1u);
  // Neither the memory entry nor the file holds this revision; a near match on the id alone isn't
  // returned.
  EXPECT_EQ(fresh.get(p.map.id, p.revision() + 1), std::nullopt);
  EXPECT_EQ(fresh.get(map_id(2), p.revision()), std::nullopt);

  // A second put replaces the file.
  auto edited = package(1, "Harbour at night");
  fresh.put(edited);
  // Read through a third cache, because `fresh` would answer from memory even if the file still
  // held the old package.
  EXPECT_EQ(MapCache::for_server(kServer).get(p.map.id, edited.revision()), edited);
  EXPECT_EQ(files_in_server_dir(), 1u);
}

TEST_F(MapCacheTest, RememberedEditsLiveInMemoryOnly) {
  auto cache = MapCache::for_server(kServer);
  auto old = package(1, "Harbour");
  cache.put(old);
  auto edited = package(1, "Harbour, edited");
  // Replaces the memory entry that put made, leaving the file as it was.
  cache.remember(edited);
  EXPECT_EQ(cache.get(old.map.id, edited.revision()), edited);
  // The file still holds the old revision, so another session finds only that.
  auto other = MapCache::for_server(kServer);
  EXPECT_EQ(other.get(old.map.id, edited.revision()), std::nullopt);
  EXPECT_EQ(other.get(old.map.id, old.revision()), old);
}

TEST_F(MapCacheTest, AnOlderMemoryEntryDoesNotHideANewerFile) {
  auto newer = package(1, "Newer");
  MapCache::for_server(kServer).put(newer);
  auto cache = MapCache::for_server(kServer);
  auto older = package(1, "Older");
  cache.remember(older);
  // The memory entry has the right id but the wrong revision, so get has to go on to the file
  // instead of stopping there.
  EXPECT_EQ(cache.get(newer.map.id, newer.revision()), newer);
  EXPECT_EQ(cache.maps.at(newer.map.id), newer);  // the file's package replaced the entry
}

TEST_F(MapCacheTest, FilesThatAreNotExactlyTheRequestedPackageAreMisses) {
  auto wanted = package(1, "Wanted");
  auto other_id = package(2, "Wanted");  // same content under another id
  codec::Bytes good = codec::encode(wanted);
  // Three bytes short, so the package can't be decoded to its end.
  codec::Bytes truncated(good.begin(), good.end() - 3);
  codec::Bytes extra = good;
  extra.insert(extra.end(), {0xde, 0xad});
  // The ground layer's count (6 cells, the fifth holding picture 17) made far larger than the file.
  const codec::Bytes ground = {0x06, 0x00, 0x00, 0x00, 0x00, 0x01, 0x11, 0x00};
  auto at = std::search(good.begin(), good.end(), ground.begin(), ground.end());
  ASSERT_NE(at, good.end());
  codec::Bytes huge_count(good.begin(), at);
  // Nine bytes take the place of the single count byte 0x06; the copy then resumes at `at + 1`, so
  // the cells themselves are unchanged.
  huge_count.insert(huge_count.end(), {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f});
  huge_count.insert(huge_count.end(), at + 1, good.end());

  struct Case {
    const char* what;
    codec::Bytes bytes;
    bool hit;
  };
  // The two hits show that the file name and the decoding work, so the misses come from the bytes.
  // Two misses decode well but hold another id or revision.
  const Case cases[] = {
      {"the package", good, true},
      {"extra bytes after it", extra, true},
      {"another map id", codec::encode(other_id), false},
      {"another revision", codec::encode(package(1, "Changed")), false},
      {"truncated", truncated, false},
      {"a huge list count", huge_count, false},
      {"empty", {}, false},
      {"not a package", {0x01, 0x02, 0x03}, false},
  };
  for (const auto& c : cases) {
    write_file(file_of(wanted), c.bytes);
    // A new cache for each case, or the package from an earlier hit would be answered from memory.
    auto cache = MapCache::for_server(kServer);
    auto got = cache.get(wanted.map.id, wanted.revision());
    EXPECT_EQ(got.has_value(), c.hit) << c.what;
    if (c.hit) {
      EXPECT_EQ(*got, wanted) << c.what;
    } else {
      // A rejected file must not leave an entry behind.
      EXPECT_TRUE(cache.maps.empty()) << c.what;
    }
    EXPECT_TRUE(fs::exists(file_of(wanted))) << c.what;  // a bad file stays
  }
}

TEST_F(MapCacheTest, WithoutACacheRootOneWarningAndMemoryOnly) {
  // Removes the override from SetUp as well as both fallbacks.
  env_.set("TALVERI_CACHE", nullptr);
  env_.set("HOME", nullptr);
  env_.set("XDG_CACHE_HOME", nullptr);
  client::testing::LogCapture log;
  auto cache = MapCache::for_server(kServer);
  EXPECT_EQ(cache.folder, std::nullopt);
  auto p = package(1, "Harbour");
  cache.put(p);
  cache.put(package(2, "Cove"));
  EXPECT_EQ(cache.get(p.map.id, p.revision()), p);
  // One line after two puts: the warning belongs to opening the cache, not to each save.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "warning client::map_cache: no cache folder on this system; maps will be "
                             "downloaded every session"}));
}

TEST_F(MapCacheTest, AFailedSaveWarnsWithTheMapIdAndKeepsThePackage) {
  // The "servers" folder is a file, so the server folder can't be made.
  fs::create_directories(dir_);
  std::ofstream(dir_ / "servers") << "in the way";
  client::testing::LogCapture log;
  auto cache = MapCache::for_server(kServer);
  auto p = package(1, "Harbour");
  cache.put(p);
  // Only memory can answer here, since no file could be written.
  EXPECT_EQ(cache.get(p.map.id, p.revision()), p);
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("warning client::map_cache: could not save map " + p.map.id.to_string() +
                                   " to the cache: "))
      << lines[0];
  // Allows 36 characters for the map id, so the line must be longer than its fixed parts and end
  // in the reason for the failure.
  EXPECT_GT(lines[0].size(), std::string("warning client::map_cache: could not save map  to the cache: ").size() +
                                 36);
}

TEST_F(MapCacheTest, AFailedRenameLeavesTheMapsTemporaryForTheNextSave) {
  auto p = package(1, "Harbour");
  // The temporary's name comes from the map id, so a map leaves at most one behind and its next
  // save finds it.
  const fs::path temporary = server_dir() / (p.map.id.to_string() + ".tmp");
  // A folder with something in it stands where the map file goes: the rename fails.
  fs::create_directories(file_of(p) / "inside");
  client::testing::LogCapture log;
  auto cache = MapCache::for_server(kServer);
  cache.put(p);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(temporary));
  EXPECT_EQ(cache.get(p.map.id, p.revision()), p);

  // The next save empties and reuses it.
  fs::remove_all(file_of(p));
  auto edited = package(1, "Harbour at night");
  cache.put(edited);
  // Still just the warning from the first save.
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_EQ(MapCache::for_server(kServer).get(p.map.id, edited.revision()), edited);
}

}  // namespace
