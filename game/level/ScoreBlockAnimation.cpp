/*
 * Lets the score hand set off the blocks it passes: each block's Animator is switched on by touch,
 * and ResetScoreBlocksAnimator switches them all off again for the next round.
 */
#include "game/level/ScoreBlockAnimation.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/Animator.h"
#include "game/Tags.h"

namespace game {

void ScoreBlockAnimation::Reflect(engine::TypeBuilder<ScoreBlockAnimation>& t) {
  t.Instance(&Instance);
  t.METHOD(DisableScoreHandCollider).METHOD(EnableScoreHandCollider).METHOD(ResetScoreBlocksAnimator);
}

void ScoreBlockAnimation::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject& block = other.GetGameObject();
  // The hand can meet other colliders; only tagged score blocks react.
  if (!block.CompareTag(Tags::kScoreBlock)) return;
  if (auto* anim = block.GetComponent<engine::Animator>()) anim->SetEnabled(true);
}

void ScoreBlockAnimation::SetHandCollider(bool on) {
  // With the box off, the hand can move without its collider setting off blocks. LevelManager
  // turns it back on when it resets the hand.
  if (auto* box = GetGameObject().GetComponent<engine::BoxCollider>()) box->SetEnabled(on);
}

void ScoreBlockAnimation::DisableScoreHandCollider() { SetHandCollider(false); }
void ScoreBlockAnimation::EnableScoreHandCollider() { SetHandCollider(true); }

void ScoreBlockAnimation::ResetScoreBlocksAnimator() {
  for (engine::GameObject* block : GetEngine().scenes.FindGameObjectsWithTag(Tags::kScoreBlock))
    if (auto* anim = block->GetComponent<engine::Animator>()) anim->SetEnabled(false);
}

}  // namespace game
