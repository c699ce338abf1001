// login.txt, the remembered login, as the session reads it: a login comes out only with a name
// and a token, and the client's own file for it reads back the same.

#include "client/session/remember.hpp"
#include "codec/codec.hpp"
#include "fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text({data, size});
  const auto path = fuzz::scratch_file("login.txt", text);
  const auto login = client::remember::load(path);
  if (!login) return 0;
  FUZZ_CHECK(codec::valid_utf8(text));
  FUZZ_CHECK(!login->name.empty() && login->name.find('\n') == std::string::npos && !login->token.empty());

  client::remember::save(path, *login);
  FUZZ_CHECK(client::remember::load(path) == login);
  return 0;
}
