// The bundle resources live in this library; the file gives the library a translation unit of
// its own so that Qt's generated resource objects have something to attach to.
namespace kestora::resources {
int bundleResourcesLinked() { return 1; }
} // namespace kestora::resources
