/*{ "IMPORTED": 3 }*/
