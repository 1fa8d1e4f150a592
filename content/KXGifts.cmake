# The beat-battle gift panels' hand-made pictures. The state makes them while the sub-mode's
# screen folder is the current picture folder, so each sub-mode has its own "HongBao\" names; a
# set of names a sub-mode, whose frames are the shared gift textures of "GamePlay_KX\HongBao\".
# Called from BuildGame.cmake with STAGE and PICSETC set.

set(kx_gift_pictures empty hongbaoeft hongbaoupeft otherdahongbao otherxiaohongbao otherqiaokeli
    otherxianhua dahongbaoopen xiaohongbaoopen myqiaokeli myxianhua)
# Digit strips: name, the width and height of a digit.
set(kx_gift_digits otherdahongbaonum:12:18 otherxiaohongbaonum:12:18 qiaokelinum:12:18
    xianhuanum:12:18 mydahongbaonum:14:22 myxiaohongbaonum:14:22)

foreach(mode KX_Normal KX_Free KX_Sync4 KX_Sync8 KX_Crazy4 KX_Crazy8 KX_PET KX_PET_HARD KX_FAMILY)
  set(lines "# Written by content/KXGifts.cmake.")
  foreach(picture ${kx_gift_pictures})
    list(APPEND lines "texture GamePlay_KX\\HongBao\\${picture}.png"
         "anim GamePlay_KX\\${mode}\\HongBao\\${picture}.an"
         "frame GamePlay_KX\\HongBao\\${picture}.png")
  endforeach()
  foreach(strip ${kx_gift_digits})
    string(REPLACE ":" ";" fields "${strip}")
    list(GET fields 0 name)
    list(GET fields 1 w)
    list(GET fields 2 h)
    list(APPEND lines "texture GamePlay_KX\\HongBao\\${name}.png"
         "anim GamePlay_KX\\${mode}\\HongBao\\${name}.an")
    foreach(d RANGE 9)
      math(EXPR left "${d} * ${w}")
      math(EXPR right "${left} + ${w}")
      list(APPEND lines "frame GamePlay_KX\\HongBao\\${name}.png ${left} 0 ${right} ${h}")
    endforeach()
  endforeach()
  list(JOIN lines "\n" text)
  file(WRITE ${STAGE}/KXGifts_${mode}.picset "${text}\n")
  run(${PICSETC} ${STAGE}/KXGifts_${mode}.picset ${STAGE}/pack/Datas/UI GamePlay_KX/${mode}/HongBao)
endforeach()
