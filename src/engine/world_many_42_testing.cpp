/*
 * Instantiates the helpers for `Many<42>` to `Many<55>`, which the header declares extern.
 */
#include "engine/world_many_testing.hpp"

template struct engine::testing::ManyRange<42>;
