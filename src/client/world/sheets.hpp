#pragma once
// The five sprite sheets with their atlas grids. Loading is the world view's; the session only
// passes the resource through.

namespace client::sheets {

struct Sheets {};

}  // namespace client::sheets
