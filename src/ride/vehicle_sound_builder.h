#pragma once

namespace engine {
class SceneObject;
}

namespace taxi::ride_builder {

// Which car a VehicleSound is for: the player's taxi (every layer, tyres, thumps, the horn on the player's input), the
// police car (the same with its siren on, no player horn), the other car of special levels (no horn), or a traffic
// car moved along a path (three engine layers and thumps; heard as it passes).
enum class CarSound { Taxi, Police, OtherCar, Traffic };

// Adds the car's sound to its object: a VehicleSound and its spatial audio sources, with the clips of content/audio
// (engine_*, tyre_squeal, horn, siren, collision_*). A missing clip leaves its source out (logged by the clip cache).
void AddVehicleSound(engine::SceneObject& car, CarSound kind);

}  // namespace taxi::ride_builder
