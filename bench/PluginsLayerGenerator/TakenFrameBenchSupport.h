// The single draw a generator's layer makes for one frame, taken from the
// pipeline and issued again by hand, for the generator module's benchmarks.
#pragma once

#include "KavelSDKLayer/TakenDrawCalls.h"
#include "PluginsLayerGenerator/GeneratorBenchHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace generatorbench
{
// The taken draw by hand: the target cleared as the pipeline clears it, then
// the draw with the state it had (its uniform blocks and buffer textures
// filled again, its blending and its quad).
struct RawTakenFrame
{
    void draw(const graphics::GLEntryPoints& gl) const
    {
        gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(taken.framebuffer));
        gl.Viewport(taken.viewport[0], taken.viewport[1], taken.viewport[2], taken.viewport[3]);
        gl.Disable(GL_SCISSOR_TEST);
        gl.Disable(GL_BLEND);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        layerbench::issueTakenDraw(gl, taken);
        gl.BindVertexArray(0);
        gl.Disable(GL_SCISSOR_TEST);
        for (const layerbench::TakenBlit& blit : blits)
            layerbench::issueTakenBlit(gl, blit);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Takes the frame the scene draws through the pipeline and checks that
    // the same frame by hand gives every pixel alike; false, with the
    // benchmark skipped, otherwise.
    template <class Scene>
    bool take(benchmark::State& state, GeneratorBenchContext& d, Scene& scene, int64_t frame)
    {
        {
            layerbench::DrawTaker taker(*d.gl);
            const bool drawn = scene.draw(d, frame);
            if (!drawn || taker.draws.size() != 1 || taker.others != 0)
            {
                state.SkipWithError(("the pipeline's frame made " + std::to_string(taker.draws.size()) + " draws, "
                                     + std::to_string(taker.others) + " others, not one draw")
                                        .c_str());
                return false;
            }
            taken = taker.draws.front();
            blits = taker.blits;
        }
        read = blits.empty() ? taken.framebuffer : blits.back().drawFramebuffer;
        const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
        const std::vector<uint8_t> byThePipeline =
            layerbench::readTakenTarget(gl, read, layerbench::layerFrameWidth, layerbench::layerFrameHeight, GL_RGBA);
        d.gl->resetStateCache();
        gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(read));
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        draw(gl);
        const std::vector<uint8_t> byHand =
            layerbench::readTakenTarget(gl, read, layerbench::layerFrameWidth, layerbench::layerFrameHeight, GL_RGBA);
        d.gl->resetStateCache();
        size_t differing = 0;
        size_t lit = 0;
        int largest = 0;
        for (size_t i = 0; i < byHand.size(); ++i)
        {
            const int difference = std::abs(static_cast<int>(byHand[i]) - static_cast<int>(byThePipeline[i]));
            largest = std::max(largest, difference);
            differing += difference != 0 ? 1 : 0;
            lit += byThePipeline[i] != 0 ? 1 : 0;
        }
        if (differing != 0 || lit == 0)
        {
            state.SkipWithError(("the hand-issued frame differs from the pipeline's by up to " + std::to_string(largest)
                                 + " in " + std::to_string(differing) + " values, " + std::to_string(lit)
                                 + " values not 0")
                                    .c_str());
            return false;
        }
        return true;
    }

    layerbench::TakenDraw taken;
    std::vector<layerbench::TakenBlit> blits;
    GLint read = 0;
};
} // namespace generatorbench
