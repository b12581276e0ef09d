/*
 * Maps a style to a newly allocated effect, which the caller owns. The effect comes back without
 * particles, so it has to be seeded before it has anything to show.
 */
#include "themes/backgrounds/background_effects.h"

#include "themes/backgrounds/aurora_effect.h"
#include "themes/backgrounds/circuitry_effect.h"
#include "themes/backgrounds/constellation_effect.h"
#include "themes/backgrounds/embers_effect.h"
#include "themes/backgrounds/motes_effect.h"
#include "themes/backgrounds/nebula_effect.h"
#include "themes/backgrounds/radar_effect.h"
#include "themes/backgrounds/rain_effect.h"
#include "themes/backgrounds/starfield_effect.h"

std::unique_ptr<BackgroundEffect> createBackgroundEffect(BackgroundStyle style, double speed) {
    // There is no default case, so a compiler that checks switches over enumerations can point out
    // a style that was added without a case here.
    switch (style) {
        case BackgroundStyle::motes: return std::make_unique<MotesEffect>(speed);
        case BackgroundStyle::starfield: return std::make_unique<StarfieldEffect>(speed);
        case BackgroundStyle::nebula: return std::make_unique<NebulaEffect>(speed);
        case BackgroundStyle::constellation: return std::make_unique<ConstellationEffect>(speed);
        case BackgroundStyle::embers: return std::make_unique<EmbersEffect>(speed);
        case BackgroundStyle::aurora: return std::make_unique<AuroraEffect>(speed);
        case BackgroundStyle::rain: return std::make_unique<RainEffect>(speed);
        case BackgroundStyle::radar: return std::make_unique<RadarEffect>(speed);
        case BackgroundStyle::circuitry: return std::make_unique<CircuitryEffect>(speed);
    }
    // Reached only by a value that matches no case; the caller then gets motes and not a null
    // pointer.
    return std::make_unique<MotesEffect>(speed);
}
