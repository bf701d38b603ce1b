// OpenGL 3.3 core renderer: draws a RenderFrame into a Window through a multisampled target (clean
// edges), resolved into the window's back buffer where captures read it. Meshes and textures are
// uploaded on first use and again whenever their version changes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/log/Result.h"
#include "platform/render/RenderDevice.h"

namespace kestrel {

class Window;

class GlDevice final : public RenderDevice {
  public:
    /// Needs the window's context to be current. Fails (nullptr and a message) if the shaders do not build.
    static Result<std::unique_ptr<GlDevice>> create(Window& window);
    ~GlDevice() override;

    std::string description() const override;
    bool headless() const override { return false; }
    int width() const override;
    int height() const override;
    void render(const RenderFrame& frame) override;
    ScreenPixels readScreen() override;
    void setMultisampling(int samples) override { wantedSamples_ = samples; }
    int multisampling() const override { return wantedSamples_; }

    void drawOverlay(const std::vector<OverlayQuad>& quads) override;
    /// Meshes and textures currently held on the GPU (for tests of the caches).
    size_t gpuMeshCount() const { return meshes_.size(); }
    size_t gpuTextureCount() const { return textures_.size(); }

    /// Anisotropic filtering of mipmapped textures (1 = off): the wanted level within the GL's
    /// largest; off when the GL has no such filtering, reports nonsense, or rasterises in software
    /// (there every extra probe is paid per pixel: a level's frame took 30 times as long).
    static float anisotropyFor(bool supported, bool software, float gpuMax, float wanted);
    /// True for renderer names of GLs that draw on the CPU.
    static bool softwareRenderer(const std::string& rendererName);
    static constexpr float kWantedAnisotropy = 4.0f;
    float anisotropy() const { return anisotropy_; }

  protected:
    void swapBuffers() override;

  private:
    explicit GlDevice(Window& window);
    Status init();
    std::string lastError_;
    bool textureStorage_ = false; ///< glTexStorage2D is there (GL 4.2 or its extension)

    /// A patch of a big mesh's triangles, neighbours in space: a range of the clustered index
    /// order and the bounds of its corners (mesh space).
    struct Cluster {
        Vec3 centre;
        float radius = 0;
        int first = 0, count = 0; // indices
    };
    struct GpuMesh {
        std::weak_ptr<const Mesh> owner;
        uint64_t version = 0;
        unsigned vao = 0, vbo = 0, ebo = 0;
        int indexCount = 0;
        uint64_t uploadFrame = 0;
        /// Big opaque surfaces draw patch by patch: the patches in view, each with the features it
        /// needs (a projector reaching it, the detail picture near the camera). Made when a mesh
        /// that has kept its version a frame is first drawn so; the vertex array shares the vertex
        /// buffer and takes the clustered indices.
        std::vector<Cluster> clusters;
        uint64_t clusterVersion = 0;
        unsigned clusterVao = 0, clusterEbo = 0;
    };
    struct GpuTexture {
        std::weak_ptr<const Texture> owner;
        uint64_t version = 0;
        unsigned id = 0;
        int width = 0, height = 0, levels = 0;
    };
    struct Program {
        unsigned id = 0;
        std::map<std::string, int> locations;
        uint64_t frameStamp = ~0ull; ///< the frame whose lights and camera it holds
        int loc(const char* name);
    };

    GpuMesh* meshFor(const std::shared_ptr<const Mesh>& mesh);
    /// The mesh's patches, made if they are not yet; false for a mesh uploaded this frame.
    bool clustersFor(GpuMesh& g, const Mesh& mesh);
    unsigned textureFor(const TexturePtr& texture);
    void ensureTarget(int w, int h);
    void drawSky(const RenderFrame& frame, const Mat4& viewProj);
    void setupLights(const RenderFrame& frame, Program& prog);
    void drawItems(const RenderFrame& frame, const Mat4& viewProj, bool transparentPass);
    // The phases of drawItems: the pass's surfaces in view, in drawing order; the frame's
    // projectors; the opaque surfaces that draw as instances of one draw; each draw's material
    // state and projectors.
    struct DrawEntry;
    struct PassProjectors;
    std::vector<DrawEntry> visibleItems(const RenderFrame& frame, const Mat4& viewProj,
                                        bool transparentPass) const;
    std::vector<std::vector<size_t>> groupInstances(const std::vector<DrawEntry>& list,
                                                    const PassProjectors& proj,
                                                    std::vector<char>& taken) const;
    void setMaterial(Program& prog, const Material& m, bool transparent, unsigned features);
    void setProjectors(Program& prog, const RenderFrame& frame, PassProjectors& proj, uint32_t mask);
    void releaseTargets();
    void drawLines(const std::vector<DebugLine>& lines, const Mat4& viewProj);
    void collectGarbage();

    Window& window_;
    /// The surface shader built for one combination of features (see surfaceProgram).
    Program& surfaceProgram(unsigned features);
    void prepareSurface(Program& prog, const RenderFrame& frame, const Mat4& viewProj);

    std::map<unsigned, Program> surfaces_;
    bool frameHasPoints_ = false, frameHasCookie_ = false;
    Program sky_, skyDome_, sun_, overlay_, line_;
    /// The sky sphere's corners (unit directions) and its cells' indices, block by block; each
    /// block's bounds on the unit sphere, so the blocks out of view are not drawn.
    struct SkyBlock {
        Vec3 centre;
        float radius = 0;
        int first = 0, count = 0; // indices
    };
    unsigned skyVao_ = 0, skyVbo_ = 0, skyEbo_ = 0;
    std::vector<SkyBlock> skyBlocks_;
    void buildSkyDome();
    unsigned splitEbo_ = 0; ///< a surface's triangles that a projector reaches, then the others
    std::vector<uint32_t> splitIndices_;
    size_t splitReached_ = 0;
    unsigned emptyVao_ = 0;
    unsigned overlayVao_ = 0, overlayVbo_ = 0;
    unsigned lineVao_ = 0, lineVbo_ = 0;
    unsigned whiteTexture_ = 0;
    /// Water's ripples: repeat, one mipmap level at a time (half the reads of blending two; the
    /// level steps do not show through a ripple). Detail pictures: repeat, nearest texel of the
    /// nearest level when minified. Shore maps: clamped, no mipmaps.
    unsigned oneLevelSampler_ = 0, detailSampler_ = 0, shoreSampler_ = 0;
    unsigned msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
    // The single-sampled 3-D view that the edge-smoothing pass reads.
    unsigned postFbo_ = 0, postColor_ = 0, postDepth_ = 0;
    Program smooth_, edgeMark_;
    int targetW_ = 0, targetH_ = 0, targetSamples_ = -1;
    int wantedSamples_ = 1;
    float anisotropy_ = 1.0f;
    int maxSamples_ = 0;
    std::map<uint64_t, GpuMesh> meshes_;
    std::map<uint64_t, GpuTexture> textures_;
    std::vector<float> overlayVerts_;

    /// The overlay's small pictures (and a white block for solid quads) share one texture, so
    /// screen elements of different pictures draw together. Each sits in a slot with its edges
    /// repeated round it, aligned so the first mipmap levels stay inside the slot.
    struct AtlasSlot {
        int x = 0, y = 0, w = 0, h = 0;
        uint64_t version = 0;
    };
    static constexpr int kAtlasSize = 2048, kAtlasPad = 8, kAtlasMaxWidth = 1024, kAtlasMaxHeight = 512;
    unsigned atlas_ = 0;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    std::map<uint64_t, AtlasSlot> atlasSlots_;
    AtlasSlot atlasWhite_;
    TexturePtr atlasKey_; ///< stands for the atlas in the quads' texture field
    std::vector<OverlayQuad> atlasQuads_;
    /// The slot of a picture, placed and uploaded on first use; false when it does not fit.
    bool atlasSlot(const Texture* texture, AtlasSlot& slot);
    void resetAtlas();
    std::vector<float> lineVerts_;
};

} // namespace kestrel
