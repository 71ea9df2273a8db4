#include "engine/render/components/MeshRenderer.h"

#include <cstring>
#include <functional>
#include <unordered_map>

namespace engine {

namespace {

// Looks compare bit for bit, so that a renderer reads back exactly what was
// written (0 and -0 apart).
struct LookHash {
  size_t operator()(const MeshLook& l) const {
    size_t h = std::hash<const void*>{}(&l.mesh.str());
    const auto mix = [&](const void* p, size_t n) {
      for (size_t i = 0; i < n; i += 4) {
        uint32_t bits;
        std::memcpy(&bits, static_cast<const char*>(p) + i, 4);
        h = (h ^ bits) * 0x100000001b3ull;
      }
    };
    mix(&l.color, sizeof l.color);
    mix(&l.offset, sizeof l.offset);
    mix(&l.meshScale, sizeof l.meshScale);
    mix(&l.meshRotation, sizeof l.meshRotation);
    return h;
  }
};
struct LookSame {
  bool operator()(const MeshLook& a, const MeshLook& b) const {
    return a.mesh == b.mesh && std::memcmp(&a.color, &b.color, sizeof a.color) == 0 &&
           std::memcmp(&a.offset, &b.offset, sizeof a.offset) == 0 &&
           std::memcmp(&a.meshScale, &b.meshScale, sizeof a.meshScale) == 0 &&
           std::memcmp(&a.meshRotation, &b.meshRotation, sizeof a.meshRotation) == 0;
  }
};

// Each distinct look, with how many renderers use it. The map's nodes stay
// put, so renderers point into it. A look nobody uses stays for reuse (a
// copy's fields are set one by one, through looks that last a moment) until
// such looks outnumber those in use. For the main thread, like the renderers.
struct Looks {
  using Shared = MeshRenderer::SharedLook;
  std::unordered_map<MeshLook, uint32_t, LookHash, LookSame> uses;
  size_t unused = 0;
  Shared* const standard = Acquire(MeshLook{});  // a fresh renderer's; never unused

  Shared* Acquire(const MeshLook& look) {
    auto [it, fresh] = uses.try_emplace(look, 0);
    if (it->second++ == 0 && !fresh) --unused;
    return &*it;
  }
  void AddUse(Shared* s) {
    if (s->second++ == 0) --unused;
  }
  void Release(Shared* s) {
    if (--s->second == 0 && ++unused > 64 && unused * 2 > uses.size()) {
      std::erase_if(uses, [](const auto& entry) { return entry.second == 0; });
      unused = 0;
    }
  }
};

Looks& TheLooks() {
  // Made once and never destroyed: renderers may outlive static destructors' turn.
  static Looks* looks = new Looks;
  return *looks;
}

}  // namespace

MeshRenderer::MeshRenderer() : look(TheLooks().standard) { TheLooks().AddUse(look); }

MeshRenderer::~MeshRenderer() { TheLooks().Release(look); }

void MeshRenderer::Become(const MeshLook& changed) {
  SharedLook* next = TheLooks().Acquire(changed);
  TheLooks().Release(look);
  look = next;
}

void MeshRenderer::SetMesh(std::string_view name) { Change(&MeshLook::mesh, name); }

void MeshRenderer::SetColor(Color c) { Change(&MeshLook::color, c); }

void MeshRenderer::SetOffset(Vec3 v) { Change(&MeshLook::offset, v); }

void MeshRenderer::SetMeshScale(Vec3 v) { Change(&MeshLook::meshScale, v); }

void MeshRenderer::SetMeshRotation(Vec3 degrees) { Change(&MeshLook::meshRotation, degrees); }

}  // namespace engine
