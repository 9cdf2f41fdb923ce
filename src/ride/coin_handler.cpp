/*
 * Reads the balance from the stored settings on every frame, so a pickup shows without any
 * notification; a missing label is skipped.
 */
#include "ride/coin_handler.h"

#include "platform/stored_settings.h"
#include "platform/ui/number_text.h"
#include "state/my_game_constants.h"
#include "state/stored_keys.h"

namespace taxi {

void CoinHandler::OnFrame() {
  if (engine::ui::Label* label = Coin.Get())
    label->SetText(engine::ui::GroupedNumber(RT().Settings().GetInt(MyGameConstants::MyCoins, 0)));
}

}  // namespace taxi
