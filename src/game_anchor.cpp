// The game library's translation units register themselves; this one keeps the library non-empty.
namespace game {
int gameLibraryAnchor = 0;
}
