# The module layers under src/, lowest first: one entry a layer, the folders of its modules.
# A module may include and link only modules of lower layers; the modules of one layer do
# not know each other. The root CMakeLists.txt adds the folders in this order, and the
# layering test (cmake/check_layers.cmake) holds every #include "x/..." in src/ to it.
set(QLM_LAYERS
  "common"
  "platform codec crypto"
  "net shell"
  "settings hub"
  "mesh"
  "mesh/smooth"
  "appearance"
  "accessories"
  "model/face"
  "model/character"
  "signin updates"
  "screen studio"
  "main")

# Edges that break the layers today, each "<from> -> <to>" with what it waits for. The test
# fails on any edge not listed here, and on an entry here that no include needs any more.
set(QLM_LAYER_EXCEPTIONS
  # load_appearance.* reads the appearance line; waits for it to move out of settings.
  "settings -> appearance"
  # hub.cpp loads the player's look and preview_state.h holds the figure's motion; waits
  # for the preview to move out of the hub.
  "hub -> settings"
  "hub -> appearance"
  "hub -> model/character")
