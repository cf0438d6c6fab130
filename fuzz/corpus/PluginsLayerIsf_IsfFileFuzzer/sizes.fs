/*{ "INPUTS": [ { "NAME": "speed", "TYPE": "float", "DEFAULT": 100 } ], "PASSES": [
  { "WIDTH": "$WIDTH/2" },
  { "WIDTH": 512, "HEIGHT": 512 },
  { "WIDTH": "floor($WIDTH/3)" },
  { "WIDTH": "max($WIDTH, 2048)" },
  { "WIDTH": "$WIDTH*0" },
  { "WIDTH": "$speed*2" },
  { "WIDTH": "$WIDTH/0*0" },
  { "WIDTH": "-$WIDTH" },
  { "WIDTH": 1e9, "HEIGHT": "1e9" },
  { "WIDTH": "min()+max()+floor()" },
  { "WIDTH": "a.b + $WIDTH" },
  { "WIDTH": "$nothing + unknown(3)" } ] }*/
