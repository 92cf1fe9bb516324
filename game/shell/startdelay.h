#pragma once
// The splash timer: loads "mainmenu" 5 s after the splash scene starts.

#include "engine/core/behaviour.h"
#include "engine/core/schema.h"

namespace game {

class startdelay : public engine::Behaviour {
public:
    static void describe(engine::Schema<startdelay>& s);
    void start() override;

private:
    /// Run by the delayed call "delay".
    void delay();
};

}  // namespace game
